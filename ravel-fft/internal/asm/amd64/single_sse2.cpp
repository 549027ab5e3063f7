// The SSE2 bodies of the single-precision kernels (single_sse.h): the
// 4-point transform and the generic radix-2 transform of any power of two.
// Compiled with -msse2 (nothing past x86-64); helpers in the anonymous
// namespace. The bodies check nothing: single_sse.cpp tests the lengths.
//
// Rounding: no product is fused. The generic transform forms x w as four
// plain products, (xr wr - xi wi, xr wi + xi wr), and x conj(w) with the
// signs of the two combining additions swapped, (xr wr + xi wi, xi wr -
// xr wi).
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/single_generic_inl.h"
#include "ravel-fft/internal/asm/amd64/single_sse.h"

namespace ravel::fft::asm_amd64::sse2_single {
namespace {

constexpr std::uint32_t signbit32 = 0x80000000u;
// The sign of lanes 0 and 2 (the real parts of two values), of lanes 1 and
// 3 (the imaginary parts), and of lane 3 or lane 2 alone.
alignas(16) constexpr std::uint32_t maskNegLoPS[4] = {signbit32, 0, signbit32, 0};
alignas(16) constexpr std::uint32_t maskNegHiPS[4] = {0, signbit32, 0, signbit32};
alignas(16) constexpr std::uint32_t maskNegLane3[4] = {0, 0, 0, signbit32};
alignas(16) constexpr std::uint32_t maskNegLane2[4] = {0, 0, signbit32, 0};

constexpr float quarter32 = 0x1p-2f;

using Vec = __m128;

Vec Load2(const float* p) { return _mm_loadu_ps(p); }
void Store2(float* p, Vec v) { _mm_storeu_ps(p, v); }
Vec Mask(const std::uint32_t* m) { return _mm_load_ps(reinterpret_cast<const float*>(m)); }

// 4 points: X0 = (x0 + x2) + (x1 + x3), X1 = (x0 - x2) - i (x1 - x3),
// X2 = (x0 + x2) - (x1 + x3), X3 = (x0 - x2) + i (x1 - x3) (the rotations
// exchanged in the inverse, which scales by quarter32 before the stores).
// All of src is loaded before dst is written, so no work buffer is needed.
template <bool kInverse>
void Dit4(Complex64* dst, const Complex64* src) {
  const float* s = reinterpret_cast<const float*>(src);
  const Vec p0 = Load2(s);      // (x0, x1)
  const Vec p1 = Load2(s + 4);  // (x2, x3)
  const Vec sum = _mm_add_ps(p0, p1);
  const Vec dif = _mm_sub_ps(p0, p1);
  const Vec a = _mm_movelh_ps(sum, dif);  // (x0 + x2, x0 - x2)
  Vec b = _mm_movehl_ps(dif, sum);        // (x1 + x3, x1 - x3)
  b = _mm_xor_ps(_mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 1, 0)),
                 Mask(kInverse ? maskNegLane2 : maskNegLane3));
  Vec lo = _mm_add_ps(a, b);
  Vec hi = _mm_sub_ps(a, b);
  if constexpr (kInverse) {
    const Vec q = _mm_load1_ps(&quarter32);
    lo = _mm_mul_ps(lo, q);
    hi = _mm_mul_ps(hi, q);
  }
  float* d = reinterpret_cast<float*>(dst);
  Store2(d, lo);
  Store2(d + 4, hi);
}

// PlainProduct::Mul<kInverse>(c, w): c w (or c conj(w)) for the values of
// the vector, from four plain products.
struct PlainProduct {
  template <bool kInverse>
  static Vec Mul(Vec c, Vec w) {
    const Vec cre = _mm_shuffle_ps(c, c, _MM_SHUFFLE(2, 2, 0, 0));  // (cr, cr)
    const Vec cim = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 1, 1));  // (ci, ci)
    const Vec ws = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 3, 0, 1));   // (wi, wr)
    const Vec t1 = _mm_mul_ps(cre, w);                               // (cr wr, cr wi)
    const Vec t2 = _mm_mul_ps(cim, ws);                              // (ci wi, ci wr)
    if constexpr (kInverse) {
      // (cr wr + ci wi, -(cr wi) + ci wr)
      return _mm_add_ps(_mm_xor_ps(t1, Mask(maskNegHiPS)), t2);
    } else {
      // (cr wr + -(ci wi), cr wi + ci wr)
      return _mm_add_ps(t1, _mm_xor_ps(t2, Mask(maskNegLoPS)));
    }
  }
};

}  // namespace

void Forward4Radix4(Complex64* d, const Complex64* s, const Complex64*, Complex64*) {
  Dit4<false>(d, s);
}
void Inverse4Radix4(Complex64* d, const Complex64* s, const Complex64*, Complex64*) {
  Dit4<true>(d, s);
}
void ForwardGeneric(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x,
                    std::size_t n) {
  generic_sse::Generic<PlainProduct, false>(d, s, w, x, n);
}
void InverseGeneric(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x,
                    std::size_t n) {
  generic_sse::Generic<PlainProduct, true>(d, s, w, x, n);
}

}  // namespace ravel::fft::asm_amd64::sse2_single
