// File: ravel-fft/internal/asm/amd64/radix_passes_avx512.h
//
// The AVX-512 radix-8 passes (Radix8AVX512Complex64Asm and
// Radix8AVX512Complex128Asm of radix_passes.h): their bodies and the wrapper
// that checks a call before it enters one.
//
// Bodies (radix_passes_avx512.cpp), declared twice: in asm_amd64::avx512 (the
// module's, real AVX-512 instructions) and in asm_amd64::avx512_emulated (the
// tests' copy of the same source on the portable intrinsics, linked into the
// kernel tests only). radix8Complex64 / radix8Complex128 (work, src, groups,
// twiddle, n, m, inverse, scale) check nothing: the whole radix-8 transform
// of src[0, n) into work[0, n) (work and src must not overlap), m = n, n/2 or
// n/4 the radix-8 length, from the prepared table of the call's direction.
// The first stage gathers src[groups[t] + k n/8] (eight groups per step in
// single precision, four in double) and scales its outputs; the later
// stages take eight columns per step. Every product is one multiply and one
// fused multiply-alternating-add. Reads of src stay inside [0, n) whatever
// the group table holds.
//
// RunRadix8AVX512<T, kBody, kGate>: the pass around a body: the checks of
// radix_passes_run.h with the minimum n of the precision (64 single, 32
// double), then kBody when kGate() says this processor runs it, else the
// portable stages. The module's passes use the native bodies with
// ProcessorRunsAVX512; the tests the emulated ones with ProcessorRunsAll.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_AVX512_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_AVX512_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "ravel-fft/internal/asm/amd64/processor.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_run.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

#define RAVEL_FFT_RADIX_PASSES_AVX512_BODIES                                                 \
  void radix8Complex64(float* work, const float* src, const std::int32_t* groups,           \
                       const float* twiddle, std::size_t n, std::size_t m, bool inverse,    \
                       float scale);                                                        \
  void radix8Complex128(double* work, const double* src, const std::int32_t* groups,        \
                        const double* twiddle, std::size_t n, std::size_t m, bool inverse,  \
                        double scale);

namespace ravel::fft::asm_amd64::avx512 {
RAVEL_FFT_RADIX_PASSES_AVX512_BODIES
}  // namespace ravel::fft::asm_amd64::avx512
namespace ravel::fft::asm_amd64::avx512_emulated {
RAVEL_FFT_RADIX_PASSES_AVX512_BODIES
}  // namespace ravel::fft::asm_amd64::avx512_emulated

#undef RAVEL_FFT_RADIX_PASSES_AVX512_BODIES

namespace ravel::fft::asm_amd64 {
namespace {

// kRadix8AVX512Minimum<T>: the smallest n of the precision's pass.
template <fftypes::Complex T>
inline constexpr std::size_t kRadix8AVX512Minimum =
    std::is_same_v<T, fftypes::Complex64> ? 64 : 32;

template <fftypes::Complex T, Radix8Body<T>* kBody, bool (*kGate)() = ProcessorRunsAVX512>
bool RunRadix8AVX512(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch, std::span<const std::int32_t> groups,
                     std::int64_t limit, bool inverse, fftypes::Real<T> scale) {
  return RunRadix8Pass<T, kBody, kGate>(dst, src, twiddle, scratch, groups, limit, inverse, scale,
                                        kRadix8AVX512Minimum<T>);
}

}  // namespace
}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_AVX512_H_
