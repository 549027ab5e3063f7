// File: ravel-fft/internal/asm/amd64/generic_avx512.h
//
// The AVX-512 radix-2 transforms of any power of two (ForwardAVX512Complex64Asm
// ... InverseAVX512Complex128Asm of amd64.h): their bodies and the wrapper
// that checks a call before it enters one.
//
// Bodies (generic_avx512.cpp), declared twice: in asm_amd64::avx512 (the
// module's, real AVX-512 instructions) and in asm_amd64::avx512_emulated (the
// tests' copy of the same source on the portable intrinsics, linked into the
// kernel tests only). radix2Complex64 / radix2Complex128 (dst, src, twiddle,
// scratch, bitrev, n, inverse) check nothing: n is a power of two from 16,
// every array holds n elements, bitrev is the bit-reversal permutation of n.
// They load work[i] = src[bitrev[i]] (work = scratch when dst begins at src's
// first element, else dst), run the radix-2 stages of span 1 to n/2 with
// twiddle[j n / (2 span)] (conjugated when inverse; one multiply and one
// fused multiply-alternating-add per product), copy scratch into dst for an
// in-place call and, when inverse, multiply both parts of dst[0, n) by 1/n
// (1 divided by n in the element's precision).
//
// RunRadix2AVX512<T, kInverse, kBody, kGate>: the kernel around a body (a
// RunDriver of driver_checks.h): the driver checks (minimum 16, bitrev
// tested), then kBody when kGate() says this processor runs it, else the
// portable radix-2 transform of the same direction. The module's kernels use
// the native body with ProcessorRunsAVX512; the tests take the same wrapper
// with the emulated body and ProcessorRunsAll.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_GENERIC_AVX512_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_GENERIC_AVX512_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "ravel-fft/internal/asm/amd64/driver_checks.h"
#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/dit.h"

#define RAVEL_FFT_GENERIC_AVX512_BODIES                                                     \
  void radix2Complex64(fftypes::Complex64* dst, const fftypes::Complex64* src,              \
                       const fftypes::Complex64* twiddle, fftypes::Complex64* scratch,      \
                       const std::int64_t* bitrev, std::size_t n, bool inverse);            \
  void radix2Complex128(fftypes::Complex128* dst, const fftypes::Complex128* src,          \
                        const fftypes::Complex128* twiddle, fftypes::Complex128* scratch,  \
                        const std::int64_t* bitrev, std::size_t n, bool inverse);

namespace ravel::fft::asm_amd64::avx512 {
RAVEL_FFT_GENERIC_AVX512_BODIES
}  // namespace ravel::fft::asm_amd64::avx512
namespace ravel::fft::asm_amd64::avx512_emulated {
RAVEL_FFT_GENERIC_AVX512_BODIES
}  // namespace ravel::fft::asm_amd64::avx512_emulated

#undef RAVEL_FFT_GENERIC_AVX512_BODIES

namespace ravel::fft::asm_amd64 {

template <fftypes::Complex T>
using Radix2AVX512Body = void(T* dst, const T* src, const T* twiddle, T* scratch,
                              const std::int64_t* bitrev, std::size_t n, bool inverse);

// portableRadix2<T, kInverse>(): the portable radix-2 transform of the
// precision and direction. The table holds the permutation it computes
// itself.
template <fftypes::Complex T, bool kInverse>
consteval DriverPortable<T>* portableRadix2() {
  if constexpr (std::is_same_v<T, fftypes::Complex64>) {
    return kInverse ? kernels::ditInverseComplex64 : kernels::ditForwardComplex64;
  } else {
    return kInverse ? kernels::ditInverseComplex128 : kernels::ditForwardComplex128;
  }
}

template <fftypes::Complex T, bool kInverse, Radix2AVX512Body<T>* kBody,
          bool (*kGate)() = ProcessorRunsAVX512>
inline constexpr auto RunRadix2AVX512 =
    RunDriver<T, kInverse, DriverRule{.minimum = 16, .testsTable = true}, kBody,
              portableRadix2<T, kInverse>(), kGate>;

}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_GENERIC_AVX512_H_
