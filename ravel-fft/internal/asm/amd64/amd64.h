// File: ravel-fft/internal/asm/amd64/amd64.h
//
// The hand-written SIMD transform kernels for x86-64 (SSE2, SSE3, AVX2,
// AVX-512) in single (Complex64) and double precision (Complex128), as the
// engines reach them through the adapters of ravel-fft/internal/fft.
//
// Contract shared by every kernel here. A kernel decides at its start and
// answers false, before writing anything, when it cannot take the call.
// Every kernel tests the processor itself (processor.h) before it enters a
// SIMD body: on a processor without the body's set (AVX2 means AVX2 and FMA)
// a direct call runs the portable routine of the same transform instead, so
// no call faults on an illegal instruction. Which kernels are tried is still
// the engines' choice, by the detected or forced feature set. Loads and
// stores are unaligned.
// The four spans are (dst, src, twiddle, scratch): n = src.size(); twiddle
// is the plain n-point forward table exp(-2 pi i k/n) for both directions;
// true means dst[0, n) holds the transform, an inverse scaled by 1/n. dst may
// be the same span as src (the kernel then works in scratch and copies at the
// end). The fixed-size kernels and the whole-transform drivers refuse any
// other overlap (dst and src at different starts, scratch over either) like
// a short span, before writing anything.
//
// Fixed-size kernels (Forward/Inverse, level, SizeN, radix part, precision)
// take only a src of exactly N elements; most also need dst, twiddle and
// scratch of at least N. Kernels with a fifth span take the radix-2
// bit-reversal table of n entries there (the generic single-precision AVX2
// kernels ignore it and accept an empty one; the single-precision AVX2
// Stockham kernel only checks its length).
//
// Every kernel declared here but one pair is written in SIMD code: the
// single-precision AVX2 fixed-size kernels of 4 to 8192 points
// (fixed_small_avx2.cpp, fixed_large_avx2.cpp) and the double-precision ones
// (fixed_double.cpp, bodies in fixed_double_avx2.cpp), the AVX2 radix passes
// and size-384 steps of radix_passes.h, every single-precision SSE2 and SSE3
// kernel (single_sse.cpp), the AVX2 whole-transform drivers: radix 2 in both
// precisions (radix2_drivers.cpp), radix 4 and radix 4 then 2
// (radix4_drivers.cpp), Stockham in both precisions (stockham_drivers.cpp); the
// AVX-512 fixed-size kernels of fixed_size_kernels.h (fixed_avx512_kernels.cpp;
// bodies in fixed_single_avx512.cpp and fixed_double_avx512.cpp), the AVX-512
// radix-2 transforms of both precisions (generic_avx512_kernels.cpp, bodies in
// generic_avx512.cpp) and the AVX-512 radix passes of radix_passes.h (bodies in
// radix_passes_avx512.cpp). The exception, the generic double-precision SSE2
// pair, declines every call by design (see its section below).
// The mixed-radix engine's AVX2 combine-stage kernels (radix 3, 5, 7 and 11)
// are declared in mixed_radix_stages.h and written in
// mixed_radix_stages_avx2.cpp.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_AMD64_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_AMD64_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {

using fftypes::Complex128;
using fftypes::Complex64;

// The kernel shapes: four spans, or four spans and an index table.
using KernelSignature64 = bool(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch);
using TableKernelSignature64 = bool(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch,
                                    std::span<const std::int64_t> bitrev);
using KernelSignature128 = bool(std::span<Complex128> dst, std::span<const Complex128> src,
                                std::span<const Complex128> twiddle, std::span<Complex128> scratch);
using TableKernelSignature128 = bool(std::span<Complex128> dst, std::span<const Complex128> src,
                                     std::span<const Complex128> twiddle,
                                     std::span<Complex128> scratch,
                                     std::span<const std::int64_t> bitrev);

// ---------------------------------------------------------------------------
// Fixed-size AVX2 kernels, single precision (fixed_small.cpp for 4 to 64
// points, fixed_large.cpp for 128 to 8192; each tests all four lengths).

KernelSignature64 ForwardAVX2Size8Radix2Complex64Asm;
KernelSignature64 InverseAVX2Size8Radix2Complex64Asm;
KernelSignature64 ForwardAVX2Size8Radix4Complex64Asm;
KernelSignature64 InverseAVX2Size8Radix4Complex64Asm;
KernelSignature64 ForwardAVX2Size16Radix2Complex64Asm;
KernelSignature64 InverseAVX2Size16Radix2Complex64Asm;
KernelSignature64 ForwardAVX2Size16Radix4Complex64Asm;
KernelSignature64 InverseAVX2Size16Radix4Complex64Asm;
KernelSignature64 ForwardAVX2Size32Radix2Complex64Asm;
KernelSignature64 InverseAVX2Size32Radix2Complex64Asm;
KernelSignature64 ForwardAVX2Size32Radix4Then2Complex64Asm;
KernelSignature64 InverseAVX2Size32Radix4Then2Complex64Asm;
KernelSignature64 ForwardAVX2Size32Radix32Complex64Asm;
KernelSignature64 InverseAVX2Size32Radix32Complex64Asm;
KernelSignature64 ForwardAVX2Size64Radix2Complex64Asm;
KernelSignature64 InverseAVX2Size64Radix2Complex64Asm;
KernelSignature64 ForwardAVX2Size64Radix4Complex64Asm;
KernelSignature64 InverseAVX2Size64Radix4Complex64Asm;
KernelSignature64 ForwardAVX2Size128Radix2Complex64Asm;
KernelSignature64 InverseAVX2Size128Radix2Complex64Asm;
KernelSignature64 ForwardAVX2Size128Radix4Then2Complex64Asm;
KernelSignature64 InverseAVX2Size128Radix4Then2Complex64Asm;
KernelSignature64 ForwardAVX2Size256Radix2Complex64Asm;
KernelSignature64 InverseAVX2Size256Radix2Complex64Asm;
KernelSignature64 ForwardAVX2Size256Radix4Complex64Asm;
KernelSignature64 InverseAVX2Size256Radix4Complex64Asm;
KernelSignature64 ForwardAVX2Size512Radix2Complex64Asm;
KernelSignature64 InverseAVX2Size512Radix2Complex64Asm;
KernelSignature64 ForwardAVX2Size512Radix4Then2Complex64Asm;
KernelSignature64 InverseAVX2Size512Radix4Then2Complex64Asm;
KernelSignature64 ForwardAVX2Size2048Radix4Then2Complex64Asm;
KernelSignature64 InverseAVX2Size2048Radix4Then2Complex64Asm;
KernelSignature64 ForwardAVX2Size8192Radix4Then2Complex64Asm;
KernelSignature64 InverseAVX2Size8192Radix4Then2Complex64Asm;

// ---------------------------------------------------------------------------
// Fixed-size SSE3 kernels and the 4-point SSE2 kernel, single precision
// (single_sse.cpp, bodies in single_sse3.cpp and single_sse2.cpp; each tests
// all four lengths).

KernelSignature64 ForwardSSE3Size8Radix4Complex64Asm;
KernelSignature64 InverseSSE3Size8Radix4Complex64Asm;
KernelSignature64 ForwardSSE3Size8Radix8Complex64Asm;
KernelSignature64 InverseSSE3Size8Radix8Complex64Asm;
KernelSignature64 ForwardSSE3Size16Radix16Complex64Asm;
KernelSignature64 InverseSSE3Size16Radix16Complex64Asm;
KernelSignature64 ForwardSSE3Size32Radix2Complex64Asm;
KernelSignature64 InverseSSE3Size32Radix2Complex64Asm;
KernelSignature64 ForwardSSE3Size32Radix4Then2Complex64Asm;
KernelSignature64 InverseSSE3Size32Radix4Then2Complex64Asm;
KernelSignature64 ForwardSSE3Size32Radix32Complex64Asm;
KernelSignature64 InverseSSE3Size32Radix32Complex64Asm;
KernelSignature64 ForwardSSE3Size64Radix2Complex64Asm;
KernelSignature64 InverseSSE3Size64Radix2Complex64Asm;
KernelSignature64 ForwardSSE3Size64Radix4Complex64Asm;
KernelSignature64 InverseSSE3Size64Radix4Complex64Asm;
KernelSignature64 ForwardSSE3Size128Radix2Complex64Asm;
KernelSignature64 InverseSSE3Size128Radix2Complex64Asm;
KernelSignature64 ForwardSSE3Size128Radix4Then2Complex64Asm;
KernelSignature64 InverseSSE3Size128Radix4Then2Complex64Asm;
KernelSignature64 ForwardSSE3Size256Radix4Complex64Asm;
KernelSignature64 InverseSSE3Size256Radix4Complex64Asm;
KernelSignature64 ForwardSSE3Size512Radix2Complex64Asm;
KernelSignature64 InverseSSE3Size512Radix2Complex64Asm;
KernelSignature64 ForwardSSE3Size512Radix4Then2Complex64Asm;
KernelSignature64 InverseSSE3Size512Radix4Then2Complex64Asm;
KernelSignature64 ForwardSSE3Size1024Radix4Complex64Asm;
KernelSignature64 InverseSSE3Size1024Radix4Complex64Asm;
KernelSignature64 ForwardSSE3Size2048Radix4Then2Complex64Asm;
KernelSignature64 InverseSSE3Size2048Radix4Then2Complex64Asm;
KernelSignature64 ForwardSSE3Size4096Radix4Complex64Asm;
KernelSignature64 InverseSSE3Size4096Radix4Complex64Asm;
KernelSignature64 ForwardSSE3Size8192Radix4Then2Complex64Asm;
KernelSignature64 InverseSSE3Size8192Radix4Then2Complex64Asm;
KernelSignature64 ForwardSSE3Size16384Radix4Complex64Asm;
KernelSignature64 InverseSSE3Size16384Radix4Complex64Asm;
KernelSignature64 ForwardSSE2Size4Radix4Complex64Asm;
KernelSignature64 InverseSSE2Size4Radix4Complex64Asm;

// ---------------------------------------------------------------------------
// Generic single-precision SSE2 and SSE3 radix-2 transforms (single_sse.cpp,
// bodies in single_sse2.cpp and single_generic_sse3.cpp): n = 0 true without
// work; a span shorter than n false; n = 1 a copy; any other power of two
// (2 and 4 included) transformed; other lengths false.

KernelSignature64 ForwardSSE2Complex64Asm;
KernelSignature64 InverseSSE2Complex64Asm;
KernelSignature64 ForwardSSE3Complex64Asm;
KernelSignature64 InverseSSE3Complex64Asm;

// ---------------------------------------------------------------------------
// Single-precision AVX2 and AVX-512 transforms with a fifth span. All: n = 0
// true; dst, twiddle or scratch shorter than n false; n = 1 a copy.
//   AVX2Complex64Asm: radix 2, powers of two from 16 (fifth span not read).
//   AVX2Complex64Radix4Asm: radix 4, powers of two from 64 with log2 n even.
//   AVX2Complex64Radix4MixedAsm: radix 4 with one radix-2 stage, powers of
//     two from 128 with log2 n odd (so from 64 up exactly one of the two
//     radix-4 kernels takes each power of two).
//   AVX2StockhamComplex64Asm: Stockham, powers of two from 16; the fifth span
//     must hold n entries (not read).
//   AVX512Complex64Asm: radix 2, powers of two from 16; the fifth span (n
//     entries, the bit-reversal permutation of n) is read.

TableKernelSignature64 ForwardAVX2Complex64Asm;
TableKernelSignature64 InverseAVX2Complex64Asm;
TableKernelSignature64 ForwardAVX2Complex64Radix4Asm;
TableKernelSignature64 InverseAVX2Complex64Radix4Asm;
TableKernelSignature64 ForwardAVX2Complex64Radix4MixedAsm;
TableKernelSignature64 InverseAVX2Complex64Radix4MixedAsm;
TableKernelSignature64 ForwardAVX2StockhamComplex64Asm;
TableKernelSignature64 InverseAVX2StockhamComplex64Asm;
TableKernelSignature64 ForwardAVX512Complex64Asm;
TableKernelSignature64 InverseAVX512Complex64Asm;

// ---------------------------------------------------------------------------
// Fixed-size AVX2 kernels, double precision (Size32 is the radix-2 kernel).

KernelSignature128 ForwardAVX2Size4Radix4Complex128Asm;
KernelSignature128 InverseAVX2Size4Radix4Complex128Asm;
KernelSignature128 ForwardAVX2Size8Radix2Complex128Asm;
KernelSignature128 InverseAVX2Size8Radix2Complex128Asm;
KernelSignature128 ForwardAVX2Size8Radix4Complex128Asm;
KernelSignature128 InverseAVX2Size8Radix4Complex128Asm;
KernelSignature128 ForwardAVX2Size8Radix8Complex128Asm;
KernelSignature128 InverseAVX2Size8Radix8Complex128Asm;
KernelSignature128 ForwardAVX2Size16Radix2Complex128Asm;
KernelSignature128 InverseAVX2Size16Radix2Complex128Asm;
KernelSignature128 ForwardAVX2Size16Radix4Complex128Asm;
KernelSignature128 InverseAVX2Size16Radix4Complex128Asm;
KernelSignature128 ForwardAVX2Size32Complex128Asm;
KernelSignature128 InverseAVX2Size32Complex128Asm;
KernelSignature128 ForwardAVX2Size32Radix4Then2Complex128Asm;
KernelSignature128 InverseAVX2Size32Radix4Then2Complex128Asm;
KernelSignature128 ForwardAVX2Size64Radix2Complex128Asm;
KernelSignature128 InverseAVX2Size64Radix2Complex128Asm;
KernelSignature128 ForwardAVX2Size64Radix4Complex128Asm;
KernelSignature128 InverseAVX2Size64Radix4Complex128Asm;
KernelSignature128 ForwardAVX2Size512Radix2Complex128Asm;
KernelSignature128 InverseAVX2Size512Radix2Complex128Asm;
KernelSignature128 ForwardAVX2Size512Radix4Then2Complex128Asm;
KernelSignature128 InverseAVX2Size512Radix4Then2Complex128Asm;

// ---------------------------------------------------------------------------
// Double-precision AVX2 Stockham transform (powers of two from 16, the same
// span rules as the generic kernels) and the generic SSE2 transforms, which
// decline every call by design (fixed_double_sse.cpp): the double-precision
// SSE2 level has fixed-size kernels only, and the engines fall through to
// their portable transforms.

KernelSignature128 ForwardAVX2StockhamComplex128Asm;
KernelSignature128 InverseAVX2StockhamComplex128Asm;
KernelSignature128 ForwardSSE2Complex128Asm;
KernelSignature128 InverseSSE2Complex128Asm;

// ---------------------------------------------------------------------------
// Double-precision AVX2 and AVX-512 radix-2 transforms with the bit-reversal
// table of n entries as fifth span (read): n = 0 true; a span shorter than n
// (the fifth included) false; n = 1 a copy; powers of two from 8 (AVX2) or 16
// (AVX-512). The AVX2 pair takes each entry modulo n, so a wrong table gives
// a wrong result but never a read outside src.

TableKernelSignature128 ForwardAVX2Complex128Asm;
TableKernelSignature128 InverseAVX2Complex128Asm;
TableKernelSignature128 ForwardAVX512Complex128Asm;
TableKernelSignature128 InverseAVX512Complex128Asm;

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_AMD64_H_
