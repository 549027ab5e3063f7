// File: ravel-fft/internal/asm/amd64/radix_passes_avx2.h
//
// The AVX2 and FMA bodies of the radix passes and the size-384 steps
// (radix_passes_avx2.cpp). They check nothing: the kernels of
// radix_passes.h have checked every length, n, the split and the processor
// before they call one. Arrays are interleaved (real, imaginary) floats or
// doubles; n counts complex elements. Only call them on a processor with
// AVX2 and FMA.
//
// radix8Complex64 / radix8Complex128 (work, src, groups, twiddle, n, m,
// inverse, scale): the whole radix-8 transform of src[0, n) into work[0, n)
// (work and src must not overlap), m = n, n/2 or n/4 the radix-8 length.
// radix4Complex64 / radix4Complex128 (..., inverse, fused, scale): the same
// for the radix-4 pass, m = n or n/2.
// twiddle384Complex64 / twiddle384Complex128 (dst, twiddle, conj): rows 1
// and 2 of dst[0, 384) times twiddle[k] and twiddle[2k] (conjugated when
// conj); reads twiddle[0, 255).
// radix3Step384Complex64 / radix3Step384Complex128 (dst, inverse): the
// 3-point DFT down each of the 128 columns of dst[0, 384), unscaled.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_AVX2_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_AVX2_H_

#include <cstddef>
#include <cstdint>

namespace ravel::fft::asm_amd64::avx2 {

void radix8Complex64(float* work, const float* src, const std::int32_t* groups,
                     const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                     float scale);
void radix8Complex128(double* work, const double* src, const std::int32_t* groups,
                      const double* twiddle, std::size_t n, std::size_t m, bool inverse,
                      double scale);
void radix4Complex64(float* work, const float* src, const std::int32_t* groups,
                     const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                     bool fused, float scale);
void radix4Complex128(double* work, const double* src, const std::int32_t* groups,
                      const double* twiddle, std::size_t n, std::size_t m, bool inverse,
                      bool fused, double scale);

void twiddle384Complex64(float* dst, const float* twiddle, bool conj);
void twiddle384Complex128(double* dst, const double* twiddle, bool conj);
void radix3Step384Complex64(float* dst, bool inverse);
void radix3Step384Complex128(double* dst, bool inverse);

}  // namespace ravel::fft::asm_amd64::avx2

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_AVX2_H_
