// The SSE2 bodies of the scale kernels (the checks are in elementwise.cpp):
// one rounded multiply per part, two single-precision or one double-precision
// value per vector.
#include <emmintrin.h>

#include <cstddef>

#include "ravel-fft/internal/asm/amd64/elementwise_simd.h"

namespace ravel::fft::asm_amd64::sse2 {

void scaleComplex64(float* dst, std::size_t n, float scale) {
  const __m128 s = _mm_set1_ps(scale);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    _mm_storeu_ps(dst + 2 * i, _mm_mul_ps(_mm_loadu_ps(dst + 2 * i), s));
  }
  if (i < n) {
    dst[2 * i] = dst[2 * i] * scale;
    dst[2 * i + 1] = dst[2 * i + 1] * scale;
  }
}

void scaleComplex128(double* dst, std::size_t n, double scale) {
  const __m128d s = _mm_set1_pd(scale);
  for (std::size_t i = 0; i < n; ++i) {
    _mm_storeu_pd(dst + 2 * i, _mm_mul_pd(_mm_loadu_pd(dst + 2 * i), s));
  }
}

}  // namespace ravel::fft::asm_amd64::sse2
