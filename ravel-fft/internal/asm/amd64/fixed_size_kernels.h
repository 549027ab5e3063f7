// File: ravel-fft/internal/asm/amd64/fixed_size_kernels.h
//
// The fixed-size SIMD kernels that the codelet registration tables name
// besides those of amd64.h, and the four 32768-point radix-4-then-2 kernels
// with a permutation table.
//
// Fixed-size kernels (Forward/Inverse, level, SizeN, method, precision) keep
// the contract of amd64.h: false, before writing anything, unless src holds
// exactly N elements and dst, twiddle and scratch at least N each, and
// unless dst and src begin at the same element (in place) or lie apart and
// scratch lies apart from both; twiddle is the plain N-point
// forward table, read as stored by the forward kernel and conjugated by the
// inverse one; the inverse scales every result by 1/N. No kernel tests the
// processor: each needs its level's instruction set, which the registry
// checks before it returns the kernel's row.
//
// The 32768-point kernels take (dst, src, twiddle, scratch, table) and answer
// false, having written nothing, unless src holds exactly 32768 elements and
// dst, twiddle, scratch and the table at least 32768 each (tested in that
// order) and the arrays overlap as the fixed-size kernels allow; they load work[t] = src[table[t]] (the table must be the
// permutation bitrevSize32768Radix4Then2; its entries are not checked), work
// in scratch when dst begins at src's first element and in dst otherwise,
// and compute the 32768-point radix-4-then-2 transform of their
// direction (the inverse scaled by 1/32768). Only the codelet library's SSE
// adapters call them.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SIZE_KERNELS_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SIZE_KERNELS_H_

#include <cstddef>
#include <type_traits>

#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {

// SSE3, single precision (level sse3; need SSE2 and SSE3): single_sse.cpp,
// SSE3 bodies in single_sse3.cpp.
KernelSignature64 ForwardSSE3Size8Radix2Complex64Asm;
KernelSignature64 InverseSSE3Size8Radix2Complex64Asm;
KernelSignature64 ForwardSSE3Size16Radix2Complex64Asm;
KernelSignature64 InverseSSE3Size16Radix2Complex64Asm;
KernelSignature64 ForwardSSE3Size16Radix4Complex64Asm;
KernelSignature64 InverseSSE3Size16Radix4Complex64Asm;
KernelSignature64 ForwardSSE3Size256Radix2Complex64Asm;
KernelSignature64 InverseSSE3Size256Radix2Complex64Asm;

// SSE2, double precision (level sse2; need SSE2 only): fixed_double_sse.cpp,
// SSE2 bodies in fixed_double_sse2.cpp.
KernelSignature128 ForwardSSE2Size4Radix4Complex128Asm;
KernelSignature128 InverseSSE2Size4Radix4Complex128Asm;
KernelSignature128 ForwardSSE2Size8Radix2Complex128Asm;
KernelSignature128 InverseSSE2Size8Radix2Complex128Asm;
KernelSignature128 ForwardSSE2Size8Radix4Complex128Asm;
KernelSignature128 InverseSSE2Size8Radix4Complex128Asm;
KernelSignature128 ForwardSSE2Size8Radix8Complex128Asm;
KernelSignature128 InverseSSE2Size8Radix8Complex128Asm;
KernelSignature128 ForwardSSE2Size16Radix2Complex128Asm;
KernelSignature128 InverseSSE2Size16Radix2Complex128Asm;
KernelSignature128 ForwardSSE2Size16Radix4Complex128Asm;
KernelSignature128 InverseSSE2Size16Radix4Complex128Asm;
KernelSignature128 ForwardSSE2Size32Radix2Complex128Asm;
KernelSignature128 InverseSSE2Size32Radix2Complex128Asm;
KernelSignature128 ForwardSSE2Size32Radix4Then2Complex128Asm;
KernelSignature128 InverseSSE2Size32Radix4Then2Complex128Asm;
KernelSignature128 ForwardSSE2Size64Radix2Complex128Asm;
KernelSignature128 InverseSSE2Size64Radix2Complex128Asm;
KernelSignature128 ForwardSSE2Size64Radix4Complex128Asm;
KernelSignature128 InverseSSE2Size64Radix4Complex128Asm;
KernelSignature128 ForwardSSE2Size128Radix2Complex128Asm;
KernelSignature128 InverseSSE2Size128Radix2Complex128Asm;
KernelSignature128 ForwardSSE2Size128Radix4Then2Complex128Asm;
KernelSignature128 InverseSSE2Size128Radix4Then2Complex128Asm;
KernelSignature128 ForwardSSE2Size256Radix2Complex128Asm;
KernelSignature128 InverseSSE2Size256Radix2Complex128Asm;
KernelSignature128 ForwardSSE2Size256Radix4Complex128Asm;
KernelSignature128 InverseSSE2Size256Radix4Complex128Asm;
KernelSignature128 ForwardSSE2Size512Radix2Complex128Asm;
KernelSignature128 InverseSSE2Size512Radix2Complex128Asm;
KernelSignature128 ForwardSSE2Size512Radix4Then2Complex128Asm;
KernelSignature128 InverseSSE2Size512Radix4Then2Complex128Asm;
KernelSignature128 ForwardSSE2Size1024Radix4Complex128Asm;
KernelSignature128 InverseSSE2Size1024Radix4Complex128Asm;
KernelSignature128 ForwardSSE2Size2048Radix4Then2Complex128Asm;
KernelSignature128 InverseSSE2Size2048Radix4Then2Complex128Asm;
KernelSignature128 ForwardSSE2Size4096Radix4Complex128Asm;
KernelSignature128 InverseSSE2Size4096Radix4Complex128Asm;
KernelSignature128 ForwardSSE2Size8192Radix4Then2Complex128Asm;
KernelSignature128 InverseSSE2Size8192Radix4Then2Complex128Asm;
KernelSignature128 ForwardSSE2Size16384Radix4Complex128Asm;
KernelSignature128 InverseSSE2Size16384Radix4Complex128Asm;

// AVX2, single precision (level avx2; need AVX, AVX2 and FMA).
KernelSignature64 ForwardAVX2Size4Radix4Complex64Asm;
KernelSignature64 InverseAVX2Size4Radix4Complex64Asm;
KernelSignature64 ForwardAVX2Size8Radix8Complex64Asm;
KernelSignature64 InverseAVX2Size8Radix8Complex64Asm;
KernelSignature64 ForwardAVX2Size16Radix16Complex64Asm;
KernelSignature64 InverseAVX2Size16Radix16Complex64Asm;

// AVX-512, single precision (level avx512; need AVX-512 Foundation, AVX2 and FMA).
KernelSignature64 ForwardAVX512Size8Radix8Complex64Asm;
KernelSignature64 InverseAVX512Size8Radix8Complex64Asm;
KernelSignature64 ForwardAVX512Size16Radix16Complex64Asm;
KernelSignature64 InverseAVX512Size16Radix16Complex64Asm;
KernelSignature64 ForwardAVX512Size32Radix4Then2Complex64Asm;
KernelSignature64 InverseAVX512Size32Radix4Then2Complex64Asm;
KernelSignature64 ForwardAVX512Size64Radix2Complex64Asm;
KernelSignature64 InverseAVX512Size64Radix2Complex64Asm;
KernelSignature64 ForwardAVX512Size64Radix4Complex64Asm;
KernelSignature64 InverseAVX512Size64Radix4Complex64Asm;
KernelSignature64 ForwardAVX512Size128Radix8Then2Complex64Asm;
KernelSignature64 InverseAVX512Size128Radix8Then2Complex64Asm;
KernelSignature64 ForwardAVX512Size256Radix8Then2Complex64Asm;
KernelSignature64 InverseAVX512Size256Radix8Then2Complex64Asm;

// AVX-512, double precision (level avx512; need AVX-512 Foundation, AVX2 and FMA).
KernelSignature128 ForwardAVX512Size4Radix4Complex128Asm;
KernelSignature128 InverseAVX512Size4Radix4Complex128Asm;
KernelSignature128 ForwardAVX512Size8Radix8Complex128Asm;
KernelSignature128 InverseAVX512Size8Radix8Complex128Asm;
KernelSignature128 ForwardAVX512Size16Radix4Complex128Asm;
KernelSignature128 InverseAVX512Size16Radix4Complex128Asm;
KernelSignature128 ForwardAVX512Size32Radix4Then2Complex128Asm;
KernelSignature128 InverseAVX512Size32Radix4Then2Complex128Asm;
KernelSignature128 ForwardAVX512Size64Radix4Complex128Asm;
KernelSignature128 InverseAVX512Size64Radix4Complex128Asm;
KernelSignature128 ForwardAVX512Size128Radix4Then2Complex128Asm;
KernelSignature128 InverseAVX512Size128Radix4Then2Complex128Asm;

// kAVX512Overlap<T, N>: the overlapping arrays the AVX-512 body of N points
// serves (FixedSizeOverlap, processor.h): any for the bodies that hold the
// whole transform in registers, in place only for the two that work through
// scratch (256 points single, 128 points double precision). The kernels and
// the tests of the bodies' emulated copy both take it from here.
template <fftypes::Complex T, std::size_t N>
inline constexpr FixedSizeOverlap kAVX512Overlap =
    (std::is_same_v<T, Complex64> ? N == 256 : N == 128) ? FixedSizeOverlap::kInPlace
                                                         : FixedSizeOverlap::kAny;

// 32768 points with a permutation table: SSE3 single precision, SSE2 double
// precision.
TableKernelSignature64 ForwardSSE3Size32768Radix4Then2Complex64Asm;
TableKernelSignature64 InverseSSE3Size32768Radix4Then2Complex64Asm;
TableKernelSignature128 ForwardSSE2Size32768Radix4Then2Complex128Asm;
TableKernelSignature128 InverseSSE2Size32768Radix4Then2Complex128Asm;

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_SIZE_KERNELS_H_
