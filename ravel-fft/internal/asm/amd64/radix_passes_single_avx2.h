// File: ravel-fft/internal/asm/amd64/radix_passes_single_avx2.h
//
// The single-precision AVX2 radix passes with the lengths that the fast
// codelets run most written out at compile time
// (radix_passes_single_avx2.cpp): the radix-8 pass of 256, 512 and 1024
// points and the radix-4 pass of 128 points. Every other length goes on to
// the general bodies of radix_passes_avx2.h. The stages, their order and
// their roundings are those of the general bodies, so the results are the
// same bit for bit; only the loops, the addressing and the reuse of the
// twiddle factors across blocks differ.
//
// radix8SingleComplex64 / radix4SingleComplex64: the arguments of
// radix8Complex64 / radix4Complex64, which they check no more than those do.
// Only call them on a processor with AVX2 and FMA.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_SINGLE_AVX2_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_SINGLE_AVX2_H_

#include <cstddef>
#include <cstdint>

namespace ravel::fft::asm_amd64::avx2 {

void radix8SingleComplex64(float* work, const float* src, const std::int32_t* groups,
                           const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                           float scale);
void radix4SingleComplex64(float* work, const float* src, const std::int32_t* groups,
                           const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                           bool fused, float scale);

}  // namespace ravel::fft::asm_amd64::avx2

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_SINGLE_AVX2_H_
