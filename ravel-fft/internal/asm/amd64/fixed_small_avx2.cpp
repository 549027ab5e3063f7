// The AVX2 bodies of the single-precision fixed-size kernels of 4 to 64
// points (fixed_small_avx2.h). Compiled with -mavx2 -mfma; every helper lives
// in an anonymous namespace (the shared blocks and stage loops in
// fixed_avx2_blocks.h and fixed_avx2_stages.h) so no AVX2 instantiation can
// be merged into portable code. The bodies check nothing: fixed_small.cpp
// tests the lengths and the processor before it calls one.
//
// Complex values are handled either one per 128-bit vector (the low 64 bits;
// the high half is never stored) or four per 256-bit vector. All loads and
// stores of user arrays are unaligned.
//
// Rounding: a complex product is fused (one multiply, then one fused
// multiply-alternating-add), except in the 32-point radix-4-then-2 pair,
// whose products are plain multiplies combined by one alternating
// subtract/add. The 4-point pair has no product at all.
#include "ravel-fft/internal/asm/amd64/fixed_small_avx2.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "ravel-fft/internal/asm/amd64/fixed_avx2_blocks.h"
#include "ravel-fft/internal/asm/amd64/fixed_avx2_stages.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::asm_amd64::avx2_small {
namespace {

using namespace avx2_blocks;

// ---------------------------------------------------------------------------
// Constants (plain data; vectors are made from them inside the bodies).

constexpr float quarter32 = 0x1p-2f;
constexpr float eighth32 = 0x1p-3f;
constexpr float sixteenth32 = 0x1p-4f;
constexpr float thirtySecond32 = 0x1p-5f;
constexpr float sixtyFourth32 = 0x1p-6f;

// ---------------------------------------------------------------------------
// Stages over a buffer of N complex values (float pairs).

// Radix2Stage<N, S, P, kInverse, kMulFirst>: for every block of 2S and j < S,
// a = x[g+j], b = x[g+j+S] * w[j N/(2S)]; x[g+j] = a + b, x[g+j+S] = a - b.
// No product at span 1; kMulFirst false leaves j = 0 unmultiplied.
template <std::size_t N, std::size_t S, Product P, bool kInverse, bool kMulFirst = true>
void Radix2Stage(float* x, const float* w) {
  constexpr std::size_t stride = N / (2 * S);
  auto one = [&]<class V>(std::size_t g, std::size_t j) {
    typename V::Vec a = V::Load(x + 2 * (g + j));
    typename V::Vec b = V::Load(x + 2 * (g + j + S));
    if constexpr (S > 1) {
      if (kMulFirst || j != 0) {
        b = MulTwiddle<V, P, kInverse>(b, V::LoadStrided(w + 2 * j * stride, stride));
      }
    }
    V::Store(x + 2 * (g + j), V::Add(a, b));
    V::Store(x + 2 * (g + j + S), V::Sub(a, b));
  };
  #pragma GCC unroll 64
  for (std::size_t g = 0; g < N; g += 2 * S) {
    if constexpr (S >= 4 && kMulFirst) {
      #pragma GCC unroll 64
      for (std::size_t j = 0; j < S; j += 4) one.template operator()<V4>(g, j);
    } else {
      #pragma GCC unroll 64
      for (std::size_t j = 0; j < S; ++j) one.template operator()<V1>(g, j);
    }
  }
}

// Radix4Stage<N, S, P, kInverse>: for every block of 4S and j < S, legs
// a_q = x[g+j+qS] * w[q j N/(4S)] (q = 1, 2, 3; none at span 1), the radix-4
// butterfly, results to the same four places.
template <std::size_t N, std::size_t S, Product P, bool kInverse>
void Radix4Stage(float* x, const float* w) {
  constexpr std::size_t stride = N / (4 * S);
  auto one = [&]<class V>(std::size_t g, std::size_t j) {
    float* p = x + 2 * (g + j);
    typename V::Vec a0 = V::Load(p);
    typename V::Vec a1 = V::Load(p + 2 * S);
    typename V::Vec a2 = V::Load(p + 4 * S);
    typename V::Vec a3 = V::Load(p + 6 * S);
    if constexpr (S > 1) {
      a1 = MulTwiddle<V, P, kInverse>(a1, V::LoadStrided(w + 2 * j * stride, stride));
      a2 = MulTwiddle<V, P, kInverse>(a2, V::LoadStrided(w + 4 * j * stride, 2 * stride));
      a3 = MulTwiddle<V, P, kInverse>(a3, V::LoadStrided(w + 6 * j * stride, 3 * stride));
    }
    Butterfly4<V, kInverse>(a0, a1, a2, a3);
    V::Store(p, a0);
    V::Store(p + 2 * S, a1);
    V::Store(p + 4 * S, a2);
    V::Store(p + 6 * S, a3);
  };
  #pragma GCC unroll 64
  for (std::size_t g = 0; g < N; g += 4 * S) {
    if constexpr (S >= 4) {
      #pragma GCC unroll 64
      for (std::size_t j = 0; j < S; j += 4) one.template operator()<V4>(g, j);
    } else {
      #pragma GCC unroll 64
      for (std::size_t j = 0; j < S; ++j) one.template operator()<V1>(g, j);
    }
  }
}

// ---------------------------------------------------------------------------
// The members.

// 4 points, radix 4: one 256-bit load, one butterfly in 128-bit halves, one
// store; no product, no fused step.
template <bool kInverse>
void Size4(float* dst, const float* src) {
  const __m256 x = _mm256_loadu_ps(src);
  const __m128 lo = _mm256_castps256_ps128(x);    // x0, x1
  const __m128 hi = _mm256_extractf128_ps(x, 1);  // x2, x3
  const __m128 s = _mm_add_ps(lo, hi);            // t0, t2
  __m128 d = _mm_sub_ps(lo, hi);                  // t1, t3
  // t3 times -i (forward) or +i (inverse), t1 kept: the swap of the upper
  // value and a sign from signbit32 in lane 3 (forward) or lane 2.
  d = _mm_permute_ps(d, _MM_SHUFFLE(2, 3, 1, 0));
  const __m128 sign = _mm_broadcast_ss(reinterpret_cast<const float*>(&signbit32));
  d = _mm_xor_ps(d, _mm_blend_ps(_mm_setzero_ps(), sign, kInverse ? 0x4 : 0x8));
  const __m128 u = _mm_movelh_ps(s, d);  // t0, t1
  const __m128 v = _mm_movehl_ps(d, s);  // t2, -i t3
  __m256 y = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_add_ps(u, v)), _mm_sub_ps(u, v), 1);
  if constexpr (kInverse) y = _mm256_mul_ps(y, _mm256_broadcast_ss(&quarter32));
  _mm256_storeu_ps(dst, y);
}

// 8 points, radix 2: bit-reversed loads, spans 1, 2, 4 in registers.
template <bool kInverse>
void Size8Radix2(float* dst, const float* src, const float* w) {
  alignas(32) float x[16];
  Gather<8>(x, src, kernels::PermutationTable<8, 2>());
  Radix2Stage<8, 1, Product::kFusedC1, kInverse>(x, w);
  Radix2Stage<8, 2, Product::kFusedC1, kInverse>(x, w);
  Radix2Stage<8, 4, Product::kFusedC1, kInverse>(x, w);
  Finish<8, kInverse>(dst, x, &eighth32);
}

// 8 points, radix 4: even then odd samples into the work buffer, two 4-point
// butterflies, then X[k] = E_k +- w[k] O_k (w[1..3]; k = 0 not multiplied).
template <bool kInverse>
void Size8Radix4(float* dst, const float* src, const float* w, float* scratch) {
  float* x = WorkOf(dst, src, scratch);
  __m128 e[4];
  __m128 o[4];
  #pragma GCC unroll 64
  for (std::size_t r = 0; r < 4; ++r) {
    e[r] = V1::Load(src + 4 * r);
    o[r] = V1::Load(src + 4 * r + 2);
  }
  #pragma GCC unroll 64
  for (std::size_t r = 0; r < 4; ++r) {
    V1::Store(x + 2 * r, e[r]);
    V1::Store(x + 8 + 2 * r, o[r]);
  }
  Radix4Stage<4, 1, Product::kFusedC2, kInverse>(x, w);
  Radix4Stage<4, 1, Product::kFusedC2, kInverse>(x + 8, w);
  Radix2Stage<8, 4, Product::kFusedC2, kInverse, false>(x, w);
  Finish<8, kInverse>(dst, x, &eighth32);
}

// 8 points, radix 8: one butterfly of the whole length from natural-order
// loads; X[k] = E_k +- w[k] O_k with w[0..3] (w[0] multiplied too).
template <bool kInverse>
void Size8Radix8(float* dst, const float* src, const float* w) {
  __m128 a[4];
  __m128 b[4];
  #pragma GCC unroll 64
  for (std::size_t j = 0; j < 4; ++j) {
    const __m128 lo = V1::Load(src + 2 * j);
    const __m128 hi = V1::Load(src + 2 * (j + 4));
    a[j] = V1::Add(lo, hi);
    b[j] = V1::Sub(lo, hi);
  }
  const __m128 b2 = RotateMinusI<V1, kInverse>(b[2]);
  const __m128 b3 = RotateMinusI<V1, kInverse>(b[3]);
  const __m128 e[4] = {V1::Add(a[0], a[2]), V1::Add(b[0], b2), V1::Sub(a[0], a[2]),
                       V1::Sub(b[0], b2)};
  const __m128 o[4] = {V1::Add(a[1], a[3]), V1::Add(b[1], b3), V1::Sub(a[1], a[3]),
                       V1::Sub(b[1], b3)};
  alignas(32) float x[16];
  #pragma GCC unroll 64
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128 t = MulTwiddle<V1, Product::kFusedC1, kInverse>(o[k], V1::Load(w + 2 * k));
    V1::Store(x + 2 * k, V1::Add(e[k], t));
    V1::Store(x + 2 * (k + 4), V1::Sub(e[k], t));
  }
  Finish<8, kInverse>(dst, x, &eighth32);
}

// 16 points, radix 16: a 4 x 4 decomposition. Columns c of rows src[4r + c]
// get the radix-4 butterfly across r, row k is twiddled by w[k c] (entries
// 0-4 and 6, w[9] = -w[1]), then each row gets the radix-4 butterfly across
// its columns and X[k + 4m] = Z[k][m].
template <bool kInverse>
void Size16Radix16(float* dst, const float* src, const float* w) {
  __m256 row[4];
  #pragma GCC unroll 64
  for (std::size_t r = 0; r < 4; ++r) row[r] = V4::Load(src + 8 * r);
  Butterfly4<V4, kInverse>(row[0], row[1], row[2], row[3]);  // row[k] = Y_k
  const __m256 w1 = V4::Load(w);  // w0, w1, w2, w3
  const __m256 w2 = V4::LoadStrided(w, 2);  // w0, w2, w4, w6
  // w0, w3, w6, -w1 (w^9 from the loaded w[1] with its signs flipped).
  const __m128 sign = _mm_broadcast_ss(reinterpret_cast<const float*>(&signbit32));
  const __m128 w03 = _mm_loadh_pi(V1::Load(w), reinterpret_cast<const __m64*>(w + 6));
  const __m128 w69 = _mm_movelh_ps(V1::Load(w + 12), _mm_xor_ps(V1::Load(w + 2), sign));
  const __m256 w3 = _mm256_insertf128_ps(_mm256_castps128_ps256(w03), w69, 1);
  row[1] = MulTwiddle<V4, Product::kFusedC2, kInverse>(row[1], w1);
  row[2] = MulTwiddle<V4, Product::kFusedC2, kInverse>(row[2], w2);
  row[3] = MulTwiddle<V4, Product::kFusedC2, kInverse>(row[3], w3);
  // Transpose so that col[c] holds (Y_0[c], Y_1[c], Y_2[c], Y_3[c]).
  alignas(32) float r[32];
  alignas(32) float t[32];
  #pragma GCC unroll 64
  for (std::size_t k = 0; k < 4; ++k) _mm256_store_ps(r + 8 * k, row[k]);
  #pragma GCC unroll 64
  for (std::size_t k = 0; k < 4; ++k) {
    #pragma GCC unroll 64
    for (std::size_t c = 0; c < 4; ++c) V1::Store(t + 8 * c + 2 * k, V1::Load(r + 8 * k + 2 * c));
  }
  __m256 col[4];
  #pragma GCC unroll 64
  for (std::size_t c = 0; c < 4; ++c) col[c] = V4::Load(t + 8 * c);
  Butterfly4<V4, kInverse>(col[0], col[1], col[2], col[3]);  // col[m] = X[4m .. 4m+3]
  const __m256 s = _mm256_broadcast_ss(&sixteenth32);
  #pragma GCC unroll 64
  for (std::size_t m = 0; m < 4; ++m) {
    __m256 v = col[m];
    if constexpr (kInverse) v = _mm256_mul_ps(v, s);
    V4::Store(dst + 8 * m, v);
  }
}

// 16 points, radix 2: bit-reversed loads, spans 1 to 8 in registers.
template <bool kInverse>
void Size16Radix2(float* dst, const float* src, const float* w) {
  alignas(32) float x[32];
  Gather<16>(x, src, kernels::bitrevSize16Radix2);
  Radix2Stage<16, 1, Product::kFusedC1, kInverse>(x, w);
  Radix2Stage<16, 2, Product::kFusedC1, kInverse>(x, w);
  Radix2Stage<16, 4, Product::kFusedC1, kInverse>(x, w);
  Radix2Stage<16, 8, Product::kFusedC1, kInverse>(x, w);
  Finish<16, kInverse>(dst, x, &sixteenth32);
}

// 16 points, radix 4: the first stage reads src[j + 4q] and writes
// work[4j .. 4j+3] (the digit reversal by addressing), then span 4.
template <bool kInverse>
void Size16Radix4(float* dst, const float* src, const float* w, float* scratch) {
  float* x = WorkOf(dst, src, scratch);
  #pragma GCC unroll 64
  for (std::size_t j = 0; j < 4; ++j) {
    __m128 a0 = V1::Load(src + 2 * j);
    __m128 a1 = V1::Load(src + 2 * (j + 4));
    __m128 a2 = V1::Load(src + 2 * (j + 8));
    __m128 a3 = V1::Load(src + 2 * (j + 12));
    Butterfly4<V1, kInverse>(a0, a1, a2, a3);
    V1::Store(x + 8 * j, a0);
    V1::Store(x + 8 * j + 2, a1);
    V1::Store(x + 8 * j + 4, a2);
    V1::Store(x + 8 * j + 6, a3);
  }
  Radix4Stage<16, 4, Product::kFusedC1, kInverse>(x, w);
  Finish<16, kInverse>(dst, x, &sixteenth32);
}

// 32 points, radix 2: the bit-reversed loads fused with spans 1 and 2
// (w[0] and w[8]) into the work buffer, then spans 4, 8 and 16.
template <bool kInverse>
void Size32Radix2(float* dst, const float* src, const float* w, float* scratch) {
  Radix2Member<32, Product::kFusedC1, Span2::kBothEntries, kInverse>(dst, src, w, scratch,
                                                                     &thirtySecond32);
}

// 32 points, radix 32: a 4 x 8 four-step decomposition through scratch.
// Phase 1: the radix-4 butterfly across r of src[c + 8r], twiddled by
// w[k c], into scratch[8k + c]. Phase 2: the 8-point transform of each row,
// X[k + 4m] = Z_m.
template <bool kInverse>
void Size32Radix32(float* dst, const float* src, const float* w, float* scratch) {
  constexpr Product P = Product::kFusedC2;
  #pragma GCC unroll 64
  for (std::size_t c = 0; c < 8; ++c) {
    __m128 y[4] = {V1::Load(src + 2 * c), V1::Load(src + 2 * (c + 8)),
                   V1::Load(src + 2 * (c + 16)), V1::Load(src + 2 * (c + 24))};
    Butterfly4<V1, kInverse>(y[0], y[1], y[2], y[3]);
    #pragma GCC unroll 64
    for (std::size_t k = 0; k < 4; ++k) {
      V1::Store(scratch + 2 * (8 * k + c),
                MulTwiddle<V1, P, kInverse>(y[k], V1::Load(w + 2 * k * c)));
    }
  }
  const __m128 w8[4] = {V1::Load(w), V1::Load(w + 8), V1::Load(w + 16), V1::Load(w + 24)};
  const __m128 scale = V1::Broadcast(&thirtySecond32);
  #pragma GCC unroll 64
  for (std::size_t k = 0; k < 4; ++k) {
    const float* row = scratch + 16 * k;
    __m128 a[4];
    __m128 b[4];
    #pragma GCC unroll 64
    for (std::size_t c = 0; c < 4; ++c) {
      const __m128 lo = V1::Load(row + 2 * c);
      const __m128 hi = V1::Load(row + 2 * (c + 4));
      a[c] = V1::Add(lo, hi);
      b[c] = V1::Sub(lo, hi);
    }
    const __m128 b2 = RotateMinusI<V1, kInverse>(b[2]);
    const __m128 b3 = RotateMinusI<V1, kInverse>(b[3]);
    const __m128 e[4] = {V1::Add(a[0], a[2]), V1::Add(b[0], b2), V1::Sub(a[0], a[2]),
                         V1::Sub(b[0], b2)};
    const __m128 o[4] = {V1::Add(a[1], a[3]), V1::Add(b[1], b3), V1::Sub(a[1], a[3]),
                         V1::Sub(b[1], b3)};
    #pragma GCC unroll 64
    for (std::size_t m = 0; m < 4; ++m) {
      const __m128 t = MulTwiddle<V1, P, kInverse>(o[m], w8[m]);
      __m128 z0 = V1::Add(e[m], t);
      __m128 z1 = V1::Sub(e[m], t);
      if constexpr (kInverse) {
        z0 = V1::Mul(z0, scale);
        z1 = V1::Mul(z1, scale);
      }
      V1::Store(dst + 2 * (k + 4 * m), z0);
      V1::Store(dst + 2 * (k + 4 * (m + 4)), z1);
    }
  }
}

// 32 points, radix 4 then 2: the radix-4-then-2 permutation into the work
// buffer, radix-4 spans 1 and 4, radix-2 span 16; plain products throughout.
template <bool kInverse>
void Size32Radix4Then2(float* dst, const float* src, const float* w, float* scratch) {
  float* x = WorkOf(dst, src, scratch);
  Gather<32>(x, src, kernels::bitrev32Radix4Then2);
  Radix4Stage<32, 1, Product::kPlainC2, kInverse>(x, w);
  Radix4Stage<32, 4, Product::kPlainC2, kInverse>(x, w);
  Radix2Stage<32, 16, Product::kPlainC2, kInverse>(x, w);
  Finish<32, kInverse>(dst, x, &thirtySecond32);
}

// 64 points, radix 2: the bit-reversed loads fused with spans 1 and 2
// (w[0] and w[16]) into the work buffer, then spans 4 to 32.
template <bool kInverse>
void Size64Radix2(float* dst, const float* src, const float* w, float* scratch) {
  Radix2Member<64, Product::kFusedC1, Span2::kBothEntries, kInverse>(dst, src, w, scratch,
                                                                     &sixtyFourth32);
}

// 64 points, radix 4: the base-4 digit-reversed loads fused with the span-1
// stage into the work buffer, then spans 4 and 16.
template <bool kInverse>
void Size64Radix4(float* dst, const float* src, const float* w, float* scratch) {
  Radix4Member<64, kInverse>(dst, src, w, scratch, &sixtyFourth32);
}

}  // namespace

#define RAVEL_AVX2_SMALL_BODY(Name, call)                                                 \
  void Name(Complex64* dst, const Complex64* src, const Complex64* twiddle,               \
            Complex64* scratch) {                                                         \
    [[maybe_unused]] const float* w = F(twiddle);                                         \
    [[maybe_unused]] float* x = F(scratch);                                               \
    call;                                                                                 \
  }

RAVEL_AVX2_SMALL_BODY(Forward4Radix4, Size4<false>(F(dst), F(src)))
RAVEL_AVX2_SMALL_BODY(Inverse4Radix4, Size4<true>(F(dst), F(src)))
RAVEL_AVX2_SMALL_BODY(Forward8Radix2, Size8Radix2<false>(F(dst), F(src), w))
RAVEL_AVX2_SMALL_BODY(Inverse8Radix2, Size8Radix2<true>(F(dst), F(src), w))
RAVEL_AVX2_SMALL_BODY(Forward8Radix4, Size8Radix4<false>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Inverse8Radix4, Size8Radix4<true>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Forward8Radix8, Size8Radix8<false>(F(dst), F(src), w))
RAVEL_AVX2_SMALL_BODY(Inverse8Radix8, Size8Radix8<true>(F(dst), F(src), w))
RAVEL_AVX2_SMALL_BODY(Forward16Radix16, Size16Radix16<false>(F(dst), F(src), w))
RAVEL_AVX2_SMALL_BODY(Inverse16Radix16, Size16Radix16<true>(F(dst), F(src), w))
RAVEL_AVX2_SMALL_BODY(Forward16Radix2, Size16Radix2<false>(F(dst), F(src), w))
RAVEL_AVX2_SMALL_BODY(Inverse16Radix2, Size16Radix2<true>(F(dst), F(src), w))
RAVEL_AVX2_SMALL_BODY(Forward16Radix4, Size16Radix4<false>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Inverse16Radix4, Size16Radix4<true>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Forward32Radix2, Size32Radix2<false>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Inverse32Radix2, Size32Radix2<true>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Forward32Radix32, Size32Radix32<false>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Inverse32Radix32, Size32Radix32<true>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Forward32Radix4Then2, Size32Radix4Then2<false>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Inverse32Radix4Then2, Size32Radix4Then2<true>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Forward64Radix2, Size64Radix2<false>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Inverse64Radix2, Size64Radix2<true>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Forward64Radix4, Size64Radix4<false>(F(dst), F(src), w, x))
RAVEL_AVX2_SMALL_BODY(Inverse64Radix4, Size64Radix4<true>(F(dst), F(src), w, x))

#undef RAVEL_AVX2_SMALL_BODY

}  // namespace ravel::fft::asm_amd64::avx2_small
