// File: ravel-fft/internal/asm/amd64/single_generic_inl.h
//
// The generic single-precision radix-2 transform as one template over the
// complex product, for the SSE2 and the SSE3 body files only: each includes
// this file once and instantiates it with its own product (Product::Mul<
// kInverse>(c, w), two complex values per 128-bit vector). Everything here
// is in an anonymous namespace, so each body file compiles its own copy
// under its own instruction-set flags and the linker never merges them.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_SINGLE_GENERIC_INL_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_SINGLE_GENERIC_INL_H_

#include <emmintrin.h>

#include <cstddef>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64 {
namespace {

namespace generic_sse {

using fftypes::Complex64;
using Vec = __m128;

constexpr float one32 = 1.0f;

inline Vec Load1(const float* p) {
  return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
}
inline void Store1(float* p, Vec v) {
  _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v));
}
inline Vec Load2(const float* p) { return _mm_loadu_ps(p); }
inline void Store2(float* p, Vec v) { _mm_storeu_ps(p, v); }

// Generic<Product, kInverse>(dst, src, twiddle, scratch, n): the radix-2
// decimation-in-time transform of n >= 2 points: work[i] = src[reverse(i)]
// (log2 n found by halving n), stages of span 1, 2, ..., n/2 with twiddle
// stride n/(2s), every butterfly multiplied (entry 0 included); the last
// stage (for n >= 4) two butterflies per vector with consecutive twiddles,
// every other stage one at a time; the copy of a work buffer in scratch,
// then the inverse scale one32 / n over dst.
template <class Product, bool kInverse>
void Generic(Complex64* dst, const Complex64* src, const Complex64* twiddle, Complex64* scratch,
             std::size_t n) {
  const float* s = reinterpret_cast<const float*>(src);
  const float* w = reinterpret_cast<const float*>(twiddle);
  float* d = reinterpret_cast<float*>(dst);
  float* work = dst == src ? reinterpret_cast<float*>(scratch) : d;
  unsigned bits = 0;
  for (std::size_t m = n; m > 1; m /= 2) ++bits;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    for (unsigned b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    Store1(work + 2 * i, Load1(s + 2 * r));
  }
  for (std::size_t span = 1; span < n; span *= 2) {
    const std::size_t stride = n / (2 * span);
    if (span == n / 2 && n >= 4) {
      for (std::size_t j = 0; j < span; j += 2) {
        const Vec a = Load2(work + 2 * j);
        const Vec p = Product::template Mul<kInverse>(Load2(work + 2 * (j + span)), Load2(w + 2 * j));
        Store2(work + 2 * j, _mm_add_ps(a, p));
        Store2(work + 2 * (j + span), _mm_sub_ps(a, p));
      }
      continue;
    }
    for (std::size_t g = 0; g < n; g += 2 * span) {
      for (std::size_t j = 0; j < span; ++j) {
        float* p0 = work + 2 * (g + j);
        const Vec a = Load1(p0);
        const Vec p = Product::template Mul<kInverse>(Load1(p0 + 2 * span), Load1(w + 2 * (j * stride)));
        Store1(p0, _mm_add_ps(a, p));
        Store1(p0 + 2 * span, _mm_sub_ps(a, p));
      }
    }
  }
  if (work != d) {
    for (std::size_t k = 0; k < 2 * n; k += 4) Store2(d + k, Load2(work + k));
  }
  if constexpr (kInverse) {
    const float scale = one32 / static_cast<float>(n);
    const Vec v = _mm_set1_ps(scale);
    for (std::size_t k = 0; k < 2 * n; k += 4) Store2(d + k, _mm_mul_ps(Load2(d + k), v));
  }
}

}  // namespace generic_sse

}  // namespace
}  // namespace ravel::fft::asm_amd64

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_SINGLE_GENERIC_INL_H_
