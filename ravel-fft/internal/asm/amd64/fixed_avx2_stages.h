// File: ravel-fft/internal/asm/amd64/fixed_avx2_stages.h
//
// The stage loops of the AVX2 single-precision fixed-size bodies
// (fixed_small_avx2.cpp, fixed_large_avx2.cpp), on the blocks of
// fixed_avx2_blocks.h: the first stage fused with the table permutation
// (radix 4 at span 1, or radix 2 at spans 1 and 2), the twiddled radix-4 and
// radix-2 stages of span 4 and more in place on the work buffer, and the two
// member frames (work buffer, stages, scaled copy to dst). Four complex
// values per 256-bit vector throughout, each lane doing exactly the
// arithmetic of a one-value butterfly. Include it only from files compiled
// for AVX2 and FMA: everything here has internal linkage.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX2_STAGES_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX2_STAGES_H_

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/fixed_avx2_blocks.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::asm_amd64::avx2_blocks {
namespace {

// ---------------------------------------------------------------------------
// Where the permutation tables put their sources.
//
// Each member's table has a structure that lets the first stage read src in
// runs of four consecutive values: there are four position offsets O[0..3]
// and a set of base positions P such that t[P + O[l]] = t[P] + l. One
// unaligned 256-bit load at src[t[P]] then gives the values of positions
// P + O[0], ..., P + O[3] in its four lanes. Each layout is checked against
// the table at compile time (LoadsFollowTheTable), so the work buffer receives
// exactly src[t[p]] at every position p.

struct Layout {
  std::size_t range;     // P = p0 + base for p0 < range
  std::size_t bases[2];  // the bases in use (count of them below)
  std::size_t baseCount;
  std::size_t offsets[4];  // O[l]
};

// Bit reversal: t[p + n/2] = t[p] + 1, t[p + n/4] = t[p] + 2 for p < n/4.
constexpr Layout BitReversalLayout(std::size_t n) {
  return {n / 4, {0, 0}, 1, {0, n / 2, n / 4, 3 * n / 4}};
}

// Base-4 digit reversal (n a power of four): t[p + l n/4] = t[p] + l for
// p < n/4. Radix 4 then 2 (n = 2h): the even samples in the first half, the
// odd ones in the second, t[d + h/4 m + h b] = t[d] + 2m + b for d < h/4, so
// the bases d and d + h/2 with the offsets 0, h, h/4, h/4 + h.
constexpr Layout DigitReversalLayout(std::size_t n, bool then2) {
  if (!then2) return {n / 4, {0, 0}, 1, {0, n / 4, n / 2, 3 * n / 4}};
  const std::size_t h = n / 2;
  return {h / 4, {0, h / 2}, 2, {0, h, h / 4, h / 4 + h}};
}

template <std::size_t N, int kRule>
constexpr bool LoadsFollowTheTable(Layout layout) {
  const auto t = kernels::PermutationTable<N, kRule>();
  for (std::size_t b = 0; b < layout.baseCount; ++b) {
    for (std::size_t p = 0; p < layout.range; ++p) {
      const std::size_t base = p + layout.bases[b];
      for (std::size_t l = 0; l < 4; ++l) {
        if (t[base + layout.offsets[l]] != t[base] + static_cast<std::int64_t>(l)) return false;
      }
    }
  }
  return true;
}

// LoadRun(src, t, p): the four source values that start at src[t[p]].
[[gnu::always_inline]] inline __m256 LoadRun(const float* src, const std::int64_t* t,
                                             std::size_t p) {
  return V4::Load(src + 2 * static_cast<std::size_t>(t[p]));
}

// Transpose4(r0, r1, r2, r3): the 4 x 4 matrix of complex values with rows
// r0..r3 replaced by its transpose.
[[gnu::always_inline]] inline void Transpose4(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
  const __m256d a0 = _mm256_castps_pd(r0);
  const __m256d a1 = _mm256_castps_pd(r1);
  const __m256d a2 = _mm256_castps_pd(r2);
  const __m256d a3 = _mm256_castps_pd(r3);
  const __m256d l01 = _mm256_unpacklo_pd(a0, a1);  // a0[0], a1[0], a0[2], a1[2]
  const __m256d h01 = _mm256_unpackhi_pd(a0, a1);  // a0[1], a1[1], a0[3], a1[3]
  const __m256d l23 = _mm256_unpacklo_pd(a2, a3);
  const __m256d h23 = _mm256_unpackhi_pd(a2, a3);
  r0 = _mm256_castpd_ps(_mm256_permute2f128_pd(l01, l23, 0x20));
  r1 = _mm256_castpd_ps(_mm256_permute2f128_pd(h01, h23, 0x20));
  r2 = _mm256_castpd_ps(_mm256_permute2f128_pd(l01, l23, 0x31));
  r3 = _mm256_castpd_ps(_mm256_permute2f128_pd(h01, h23, 0x31));
}

// StoreRows(x, p, offsets, r0..r3): after the transpose, row l holds the four
// results of the butterfly at positions p + O[l] .. p + O[l] + 3.
[[gnu::always_inline]] inline void StoreRows(float* x, std::size_t p, const std::size_t (&o)[4],
                                             __m256 r0, __m256 r1, __m256 r2, __m256 r3) {
  Transpose4(r0, r1, r2, r3);
  V4::Store(x + 2 * (p + o[0]), r0);
  V4::Store(x + 2 * (p + o[1]), r1);
  V4::Store(x + 2 * (p + o[2]), r2);
  V4::Store(x + 2 * (p + o[3]), r3);
}

// (The three helpers above are always inlined: taking 256-bit values, an
// out-of-line copy would return to its caller with the upper register halves
// in use.)

// ---------------------------------------------------------------------------
// The stages.

// FirstRadix4<N, kInverse, kRule>(x, src): for p = 0, 4, 8, ...: the
// twiddle-free radix-4 butterfly of src[t[p]], src[t[p+1]], src[t[p+2]],
// src[t[p+3]] into x[p .. p+3] (the permutation fused with the span-1
// stage). Four butterflies at a time, lane l holding the butterfly at p +
// O[l]; a transpose brings each butterfly's four results together.
template <std::size_t N, bool kInverse, int kRule>
void FirstRadix4(float* x, const float* src) {
  static constexpr Layout kLayout = DigitReversalLayout(N, kRule == -24);
  static_assert(LoadsFollowTheTable<N, kRule>(kLayout));
  const std::int64_t* t = kernels::PermutationTable<N, kRule>().data();
  for (std::size_t p0 = 0; p0 < kLayout.range; p0 += 4) {
    for (std::size_t b = 0; b < kLayout.baseCount; ++b) {
      const std::size_t p = p0 + kLayout.bases[b];
      __m256 a0 = LoadRun(src, t, p);
      __m256 a1 = LoadRun(src, t, p + 1);
      __m256 a2 = LoadRun(src, t, p + 2);
      __m256 a3 = LoadRun(src, t, p + 3);
      Butterfly4<V4, kInverse>(a0, a1, a2, a3);
      StoreRows(x, p, kLayout.offsets, a0, a1, a2, a3);
    }
  }
}

// How the span-2 stage of a radix-2 member treats its two legs b0 (j = 0)
// and b1 (j = 1): b1 times -i exactly (a swap and a sign, +i in the
// inverse); b1 times the table's w[N/4]; or b0 times w[0] and b1 times
// w[N/4].
enum class Span2 { kRotate, kQuarterEntry, kBothEntries };

// FirstRadix2<N, P, kSpan2, kInverse>(x, src, w): for every group of four
// positions p .. p+3 the radix-2 stages of spans 1 and 2 of src[t[p]] ..
// src[t[p+3]] (t the bit reversal; the permutation fused with both): span 1
// gives (a0, a1, b0, b1) = (x0 + x1, x0 - x1, x2 + x3, x2 - x3); span 2
// treats b0 and b1 as kSpan2 says (products in form P) and gives
// (a0 + b0, a1 + b1, a0 - b0, a1 - b1). Four groups at a time, lane l
// holding the group at p + O[l].
template <std::size_t N, Product P, Span2 kSpan2, bool kInverse>
void FirstRadix2(float* x, const float* src, const float* w) {
  static constexpr Layout kLayout = BitReversalLayout(N);
  static_assert(LoadsFollowTheTable<N, 2>(kLayout));
  const std::int64_t* t = kernels::PermutationTable<N, 2>().data();
  const auto entry = [&](std::size_t k) {
    return _mm256_castpd_ps(_mm256_broadcast_sd(reinterpret_cast<const double*>(w + 2 * k)));
  };
  [[maybe_unused]] __m256 w0 = _mm256_setzero_ps();
  [[maybe_unused]] __m256 wq = _mm256_setzero_ps();
  if constexpr (kSpan2 == Span2::kBothEntries) w0 = entry(0);
  if constexpr (kSpan2 != Span2::kRotate) wq = entry(N / 4);
  for (std::size_t p = 0; p < kLayout.range; p += 4) {
    const __m256 x0 = LoadRun(src, t, p);
    const __m256 x1 = LoadRun(src, t, p + 1);
    const __m256 x2 = LoadRun(src, t, p + 2);
    const __m256 x3 = LoadRun(src, t, p + 3);
    const __m256 a0 = V4::Add(x0, x1);
    const __m256 a1 = V4::Sub(x0, x1);
    __m256 b0 = V4::Add(x2, x3);
    __m256 b1 = V4::Sub(x2, x3);
    if constexpr (kSpan2 == Span2::kRotate) {
      b1 = RotateMinusI<V4, kInverse>(b1);
    } else {
      if constexpr (kSpan2 == Span2::kBothEntries) b0 = MulTwiddle<V4, P, kInverse>(b0, w0);
      b1 = MulTwiddle<V4, P, kInverse>(b1, wq);
    }
    StoreRows(x, p, kLayout.offsets, V4::Add(a0, b0), V4::Add(a1, b1), V4::Sub(a0, b0),
              V4::Sub(a1, b1));
  }
}

// The twiddled stages with more than one group run in chunks of up to kChunk
// consecutive j: the chunk's twiddle vectors are gathered once (at most 48
// of them) and serve every group, and within a group the legs are walked in
// address order.
constexpr std::size_t kChunk = 64;

// Radix4Pass<N, S, kInverse>(x, w), S >= 4: for every group of 4S and
// j < S, legs q = 1, 2, 3 multiplied (fused, C1 in the inverse) by
// w[q j N/(4S)], the radix-4 butterfly, results to the same four places.
template <std::size_t N, std::size_t S, bool kInverse>
void Radix4Pass(float* x, const float* w) {
  static_assert(S >= 4 && S % 4 == 0);
  constexpr std::size_t stride = N / (4 * S);
  const auto one = [&](float* p, __m256 w1, __m256 w2, __m256 w3) {
    __m256 a0 = V4::Load(p);
    __m256 a1 = MulTwiddle<V4, Product::kFusedC1, kInverse>(V4::Load(p + 2 * S), w1);
    __m256 a2 = MulTwiddle<V4, Product::kFusedC1, kInverse>(V4::Load(p + 4 * S), w2);
    __m256 a3 = MulTwiddle<V4, Product::kFusedC1, kInverse>(V4::Load(p + 6 * S), w3);
    Butterfly4<V4, kInverse>(a0, a1, a2, a3);
    V4::Store(p, a0);
    V4::Store(p + 2 * S, a1);
    V4::Store(p + 4 * S, a2);
    V4::Store(p + 6 * S, a3);
  };
  const auto twiddles = [&](std::size_t j, std::size_t q) {
    return V4::LoadStrided(w + 2 * q * j * stride, q * stride);
  };
  if constexpr (4 * S == N) {  // one group: each twiddle serves once
    for (std::size_t j = 0; j < S; j += 4) {
      one(x + 2 * j, twiddles(j, 1), twiddles(j, 2), twiddles(j, 3));
    }
  } else {
    constexpr std::size_t chunk = S < kChunk ? S : kChunk;
    for (std::size_t j0 = 0; j0 < S; j0 += chunk) {
      __m256 tw[3][chunk / 4];
      for (std::size_t v = 0; v < chunk / 4; ++v) {
        for (std::size_t q = 0; q < 3; ++q) tw[q][v] = twiddles(j0 + 4 * v, q + 1);
      }
      for (std::size_t g = 0; g < N; g += 4 * S) {
        for (std::size_t v = 0; v < chunk / 4; ++v) {
          one(x + 2 * (g + j0 + 4 * v), tw[0][v], tw[1][v], tw[2][v]);
        }
      }
    }
  }
}

// Radix2Pass<N, S, P, kInverse>(x, w), S >= 4: for every group of 2S and
// j < S, b = x[g+j+S] w[j N/(2S)] (product form P); x[g+j] = a + b,
// x[g+j+S] = a - b.
template <std::size_t N, std::size_t S, Product P, bool kInverse>
void Radix2Pass(float* x, const float* w) {
  static_assert(S >= 4 && S % 4 == 0);
  constexpr std::size_t stride = N / (2 * S);
  const auto one = [&](float* p, __m256 wj) {
    const __m256 a = V4::Load(p);
    const __m256 b = MulTwiddle<V4, P, kInverse>(V4::Load(p + 2 * S), wj);
    V4::Store(p, V4::Add(a, b));
    V4::Store(p + 2 * S, V4::Sub(a, b));
  };
  if constexpr (2 * S == N) {  // one group, consecutive entries
    for (std::size_t j = 0; j < S; j += 4) one(x + 2 * j, V4::Load(w + 2 * j));
  } else {
    constexpr std::size_t chunk = S < kChunk ? S : kChunk;
    for (std::size_t j0 = 0; j0 < S; j0 += chunk) {
      __m256 tw[chunk / 4];
      for (std::size_t v = 0; v < chunk / 4; ++v) {
        tw[v] = V4::LoadStrided(w + 2 * (j0 + 4 * v) * stride, stride);
      }
      for (std::size_t g = 0; g < N; g += 2 * S) {
        for (std::size_t v = 0; v < chunk / 4; ++v) one(x + 2 * (g + j0 + 4 * v), tw[v]);
      }
    }
  }
}

// Radix2Plan<N, P, kInverse>: the radix-2 members, spans 4 to N/2.
template <std::size_t N, Product P, bool kInverse>
struct Radix2Plan {
  template <std::size_t S>
  static void From(float* x, const float* w) {
    if constexpr (S < N) {
      Radix2Pass<N, S, P, kInverse>(x, w);
      From<2 * S>(x, w);
    }
  }
};

// Radix4Plan<N, kInverse>: the radix-4 stages of spans 4 .. up to N/4 (radix
// 4) or N/8 (radix 4 then 2, whose last stage is radix 2 at span N/2).
template <std::size_t N, bool kInverse>
struct Radix4Plan {
  template <std::size_t S>
  static void From(float* x, const float* w) {
    if constexpr (4 * S <= N) {
      Radix4Pass<N, S, kInverse>(x, w);
      From<4 * S>(x, w);
    } else if constexpr (2 * S == N) {
      Radix2Pass<N, S, Product::kFusedC1, kInverse>(x, w);
    }
  }
};

// The members: the first stage(s) with the permutation, the rest in place,
// then the (scaled) copy to dst.

template <std::size_t N, Product P, Span2 kSpan2, bool kInverse>
void Radix2Member(float* dst, const float* src, const float* w, float* scratch,
                  const float* scale) {
  float* x = WorkOf(dst, src, scratch);
  FirstRadix2<N, P, kSpan2, kInverse>(x, src, w);
  Radix2Plan<N, P, kInverse>::template From<4>(x, w);
  Finish<N, kInverse>(dst, x, scale);
}

// Radix4Member: the table is the base-4 digit reversal when log2 N is even,
// the radix-4-then-2 order otherwise.
template <std::size_t N, bool kInverse>
void Radix4Member(float* dst, const float* src, const float* w, float* scratch,
                  const float* scale) {
  constexpr int kRule = std::countr_zero(N) % 2 == 0 ? 4 : -24;
  float* x = WorkOf(dst, src, scratch);
  FirstRadix4<N, kInverse, kRule>(x, src);
  Radix4Plan<N, kInverse>::template From<4>(x, w);
  Finish<N, kInverse>(dst, x, scale);
}
}  // namespace
}  // namespace ravel::fft::asm_amd64::avx2_blocks

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_FIXED_AVX2_STAGES_H_
