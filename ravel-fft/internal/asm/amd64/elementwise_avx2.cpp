// The AVX2 and FMA bodies of the element-wise products and scaling (the
// checks are in elementwise.cpp).
//
// Product of p and q, four single-precision or two double-precision values
// per vector: t = swap(q) * dup(p.im), rounded (q.im p.im, q.re p.im); then
// fmaddsub(q, dup(p.re), t) gives (q.re p.re - t.re, q.im p.re + t.im) with
// one rounding per part. The single-precision tail rounds q.re p.re and
// q.im p.re before subtracting and adding; the double-precision tail fuses
// like the vector steps, with the scalar fused multiply-add. Scaling is one
// rounded multiply per part everywhere. The build keeps the compiler from
// contracting the separate multiplies and adds.
#include <immintrin.h>

#include <cstddef>

#include "ravel-fft/internal/asm/amd64/elementwise_simd.h"

namespace ravel::fft::asm_amd64::avx2 {

void mulComplex64(float* dst, const float* p, const float* q, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256 vp = _mm256_loadu_ps(p + 2 * i);
    const __m256 vq = _mm256_loadu_ps(q + 2 * i);
    const __m256 pre = _mm256_moveldup_ps(vp);
    const __m256 pim = _mm256_movehdup_ps(vp);
    const __m256 qswap = _mm256_permute_ps(vq, 0xB1);
    const __m256 t = _mm256_mul_ps(qswap, pim);
    _mm256_storeu_ps(dst + 2 * i, _mm256_fmaddsub_ps(vq, pre, t));
  }
  // Scalar intrinsics, not plain expressions: at -O3 the vectoriser would
  // otherwise pair the lanes' products and sums into one fused
  // multiply-add-subtract, which -ffp-contract=off does not prevent.
  for (; i < n; ++i) {
    const __m128 pr = _mm_set_ss(p[2 * i]), pi = _mm_set_ss(p[2 * i + 1]);
    const __m128 qr = _mm_set_ss(q[2 * i]), qi = _mm_set_ss(q[2 * i + 1]);
    const __m128 tre = _mm_mul_ss(qi, pi);
    const __m128 tim = _mm_mul_ss(qr, pi);
    dst[2 * i] = _mm_cvtss_f32(_mm_sub_ss(_mm_mul_ss(qr, pr), tre));
    dst[2 * i + 1] = _mm_cvtss_f32(_mm_add_ss(_mm_mul_ss(qi, pr), tim));
  }
}

void mulComplex128(double* dst, const double* p, const double* q, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m256d vp = _mm256_loadu_pd(p + 2 * i);
    const __m256d vq = _mm256_loadu_pd(q + 2 * i);
    const __m256d pre = _mm256_movedup_pd(vp);
    const __m256d pim = _mm256_permute_pd(vp, 0xF);
    const __m256d qswap = _mm256_permute_pd(vq, 0x5);
    const __m256d t = _mm256_mul_pd(qswap, pim);
    _mm256_storeu_pd(dst + 2 * i, _mm256_fmaddsub_pd(vq, pre, t));
  }
  if (i < n) {
    const __m128d pr = _mm_set_sd(p[2 * i]), pi = _mm_set_sd(p[2 * i + 1]);
    const __m128d qr = _mm_set_sd(q[2 * i]), qi = _mm_set_sd(q[2 * i + 1]);
    const __m128d tre = _mm_mul_sd(qi, pi);
    const __m128d tim = _mm_mul_sd(qr, pi);
    dst[2 * i] = _mm_cvtsd_f64(_mm_fmsub_sd(qr, pr, tre));
    dst[2 * i + 1] = _mm_cvtsd_f64(_mm_fmadd_sd(qi, pr, tim));
  }
}

void scaleComplex64(float* dst, std::size_t n, float scale) {
  const __m256 s = _mm256_set1_ps(scale);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm256_storeu_ps(dst + 2 * i, _mm256_mul_ps(_mm256_loadu_ps(dst + 2 * i), s));
  }
  for (; i < n; ++i) {
    dst[2 * i] = dst[2 * i] * scale;
    dst[2 * i + 1] = dst[2 * i + 1] * scale;
  }
}

void scaleComplex128(double* dst, std::size_t n, double scale) {
  const __m256d s = _mm256_set1_pd(scale);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    _mm256_storeu_pd(dst + 2 * i, _mm256_mul_pd(_mm256_loadu_pd(dst + 2 * i), s));
  }
  if (i < n) {
    dst[2 * i] = dst[2 * i] * scale;
    dst[2 * i + 1] = dst[2 * i + 1] * scale;
  }
}

}  // namespace ravel::fft::asm_amd64::avx2
