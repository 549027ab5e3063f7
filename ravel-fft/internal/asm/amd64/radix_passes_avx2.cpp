// The AVX2 and FMA bodies of the radix-8 and radix-4 passes and of the
// size-384 steps. Only kernel bodies live here (the checks are in
// radix_passes.cpp); everything but the eight entry points is in an unnamed
// namespace, and nothing here instantiates a library template, so no code
// built with these flags can be merged into portable code.
//
// Vectors hold four single-precision or two double-precision complex values,
// interleaved (real, imaginary). The stages and their roundings are those of
// radix_passes_inl.h, shared with the AVX-512 passes; this file holds the
// vector kinds, the first stage (contiguous loads, stores by group), the
// radix-4 pass and the size-384 steps.
#include "ravel-fft/internal/asm/amd64/radix_passes_avx2.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/package_data.h"

namespace ravel::fft::asm_amd64::avx2 {
namespace {

#include "ravel-fft/internal/asm/amd64/radix_passes_kinds_avx2.h"

// ---------------------------------------------------------------------------
// The stages shared with the AVX-512 passes (needs the kinds above).

#include "ravel-fft/internal/asm/amd64/radix_passes_inl.h"

// ---------------------------------------------------------------------------
// First stages. Group t reads src[groups[t] + k n/R], k < R, and stores its
// R outputs at work[R t]. The group starts are a permutation of [0, n/R), so
// the stage takes the groups in the order of their starts: the groups that
// start at o, o + 1, ... share each input row as one contiguous vector. The
// group that starts at o follows from the table's rule (starts q + r rev(t')
// for t = t' + (m/R) q, r = n/m the last stage's radix): t = groups[o / r] / r
// + (m/R) (o mod r). Every read of src is thus in [0, n), and every store
// in [0, n) of work, even for a table of another rule.

// transposeStore4(dst, x): the 4 x 4 block x[k] lane i stored as
// dst[i][k] (complex positions), single precision.
inline void transposeStore4(float* const* dst, const __m256* x) {
  const __m256d a = _mm256_castps_pd(x[0]), b = _mm256_castps_pd(x[1]);
  const __m256d c = _mm256_castps_pd(x[2]), d = _mm256_castps_pd(x[3]);
  const __m256d t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
  const __m256d t2 = _mm256_unpacklo_pd(c, d), t3 = _mm256_unpackhi_pd(c, d);
  _mm256_storeu_pd(reinterpret_cast<double*>(dst[0]), _mm256_permute2f128_pd(t0, t2, 0x20));
  _mm256_storeu_pd(reinterpret_cast<double*>(dst[1]), _mm256_permute2f128_pd(t1, t3, 0x20));
  _mm256_storeu_pd(reinterpret_cast<double*>(dst[2]), _mm256_permute2f128_pd(t0, t2, 0x31));
  _mm256_storeu_pd(reinterpret_cast<double*>(dst[3]), _mm256_permute2f128_pd(t1, t3, 0x31));
}

// storeGroups<R>(dst, x): group i's outputs x[0..R-1] lane i to dst[i].
template <int R>
inline void storeGroups(F32, float* const* dst, const __m256* x) {
  transposeStore4(dst, x);
  if constexpr (R == 8) {
    float* const hi[4] = {dst[0] + 8, dst[1] + 8, dst[2] + 8, dst[3] + 8};
    transposeStore4(hi, x + 4);
  }
}

template <int R>
inline void storeGroups(F64, double* const* dst, const __m256d* x) {
#pragma GCC unroll 8
  for (int k = 0; k < R; k += 2) {
    _mm256_storeu_pd(dst[0] + 2 * k, _mm256_permute2f128_pd(x[k], x[k + 1], 0x20));
    _mm256_storeu_pd(dst[1] + 2 * k, _mm256_permute2f128_pd(x[k], x[k + 1], 0x31));
  }
}

// How firstStageSteps finds a step's L stores: by the general rule per
// lane, or (two lanes, an even o) with one table entry for both when the last
// stage's radix r = n/m is above 1 (o and o + 1 share entry o / r and sit
// in consecutive runs), or with entries o and o + 1 and no runs when r is 1.
enum class Lookup { kPerLane, kPairShared, kPairOwn };

template <class K, int R, bool kScale, Lookup kLookup>
inline void firstStageSteps(typename K::R* work, const typename K::R* src,
                            const std::int32_t* groups, std::size_t n, std::size_t m,
                            typename K::V q, typename K::V h, typename K::V s) {
  using V = typename K::V;
  constexpr std::size_t L = K::kLanes;
  const std::size_t stride = n / R;
  // n and m are powers of two (the wrapper's checks), so n / m is a shift.
  const int shift = __builtin_ctzll(n) - __builtin_ctzll(m);  // log2 of the last stage's radix
  const std::size_t rest = (std::size_t{1} << shift) - 1;
  const std::size_t perQ = m / R;
  for (std::size_t o = 0; o < stride; o += L) {
    V x[R];
#pragma GCC unroll 8
    for (int k = 0; k < R; ++k) x[k] = K::load(src + 2 * (o + static_cast<std::size_t>(k) * stride));
    if constexpr (R == 8) {
      butterfly8<K>(x, q, h);
    } else {
      butterfly4<K>(x, q);
    }
    if constexpr (kScale) scaleAll<K>(x, R, s);
    // The mask keeps every store inside work whatever the table holds.
    typename K::R* dst[L];
    if constexpr (kLookup == Lookup::kPairShared) {
      const auto head = (static_cast<std::size_t>(groups[o >> shift]) >> shift) & (perQ - 1);
      dst[0] = work + 2 * R * (head + perQ * (o & rest));
      dst[L - 1] = dst[0] + 2 * R * perQ;
    } else if constexpr (kLookup == Lookup::kPairOwn) {
      dst[0] = work + 2 * R * (static_cast<std::size_t>(groups[o]) & (perQ - 1));
      dst[L - 1] = work + 2 * R * (static_cast<std::size_t>(groups[o + 1]) & (perQ - 1));
    } else {
#pragma GCC unroll 4
      for (std::size_t i = 0; i < L; ++i) {
        const std::size_t at = o + i;
        const auto head = (static_cast<std::size_t>(groups[at >> shift]) >> shift) & (perQ - 1);
        dst[i] = work + 2 * R * (head + perQ * (at & rest));
      }
    }
    storeGroups<R>(K{}, dst, x);
  }
}

// firstStageApart: the double-precision first stage as a call of its own.
// Inlined into a pass it shares the registers with the later stages' live
// values and reloads its row offsets from the stack on every step.
template <class K, int R, bool kScale>
[[gnu::noinline]] void firstStageApart(typename K::R* work, const typename K::R* src,
                                       const std::int32_t* groups, std::size_t n, std::size_t m,
                                       typename K::V q, typename K::V h, typename K::V s) {
  if (n != m) {
    firstStageSteps<K, R, kScale, Lookup::kPairShared>(work, src, groups, n, m, q, h, s);
  } else {
    firstStageSteps<K, R, kScale, Lookup::kPairOwn>(work, src, groups, n, m, q, h, s);
  }
}

template <class K, int R, bool kScale>
void firstStage(typename K::R* work, const typename K::R* src, const std::int32_t* groups,
                std::size_t n, std::size_t m, typename K::V q, typename K::V h,
                typename K::V s) {
  if constexpr (K::kLanes == 2) {
    firstStageApart<K, R, kScale>(work, src, groups, n, m, q, h, s);
  } else {
    firstStageSteps<K, R, kScale, Lookup::kPerLane>(work, src, groups, n, m, q, h, s);
  }
}

// ---------------------------------------------------------------------------
// The radix-4 pass.

// fusedRadix4Radix2: the radix-4 stage of span m/4 over both halves
// work[0, m) and work[m, 2m) and the radix-2 stage joining them, one sweep;
// the same operations as radixStage then radix2Tail.
template <class K>
void fusedRadix4Radix2(typename K::R* work, const typename K::R* tw4, const typename K::R* tw2,
                       std::size_t m, typename K::V q) {
  using V = typename K::V;
  const std::size_t span = m / 4;
  typename K::R* hi = work + 2 * m;
  for (std::size_t j = 0; j < span; j += K::kLanes) {
    V a[4], b[4];
    twiddledColumn<K, 4>(work, tw4, span, j, q, q, a);
    twiddledColumn<K, 4>(hi, tw4, span, j, q, q, b);
#pragma GCC unroll 8
    for (std::size_t d = 0; d < 4; ++d) {
      const std::size_t at = 2 * (j + d * span);
      const V t = cmul<K>(b[d], K::load(tw2 + at));
      K::store(work + at, K::add(a[d], t));
      K::store(hi + at, K::sub(a[d], t));
    }
  }
}

// radix4Pass: the first stage (scaled unless scale is 1), the radix-4
// stages of block length 16, 64, ..., m, then for m = n/2 the radix-2 stage,
// fused with the last radix-4 stage when fused and m >= smallestFused.
template <class K>
void radix4Pass(typename K::R* work, const typename K::R* src, const std::int32_t* groups,
                const typename K::R* tw, std::size_t n, std::size_t m, bool inverse, bool fused,
                typename K::R scale, std::size_t smallestFused) {
  using V = typename K::V;
  const V q = inverse ? K::negEven4() : K::negOdd4();
  const V s = K::splat(scale);
  if (scale == typename K::R(1)) {
    firstStage<K, 4, false>(work, src, groups, n, m, q, q, s);
  } else {
    firstStage<K, 4, true>(work, src, groups, n, m, q, q, s);
  }
  const bool fuse = fused && m < n && m >= smallestFused;
  std::size_t offset = 0;
  for (std::size_t c = 16; c <= m; c *= 4) {
    const std::size_t span = c / 4;
    if (fuse && c == m) {
      fusedRadix4Radix2<K>(work, tw + 2 * offset, tw + 2 * (offset + 3 * span), m, q);
      return;
    }
    if constexpr (K::kLanes == 2) {
      if (c < n && n <= kColumnsLargest) {
        // Several blocks: each column's twiddles split once.
        switch (span) {
          case 4:
            radixColumns<K, 4, 4>(work, tw + 2 * offset, n, 4, q, q);
            break;
          case 16:
            radixColumns<K, 4, 16>(work, tw + 2 * offset, n, 16, q, q);
            break;
          default:
            radixColumns<K, 4, 0>(work, tw + 2 * offset, n, span, q, q);
            break;
        }
        offset += 3 * span;
        continue;
      }
    }
    switch (span) {
      case 4:
        radixStage<K, 4, 4>(work, tw + 2 * offset, n, 4, q, q);
        break;
      case 16:
        radixStage<K, 4, 16>(work, tw + 2 * offset, n, 16, q, q);
        break;
      case 64:
        radixStage<K, 4, 64>(work, tw + 2 * offset, n, 64, q, q);
        break;
      default:
        radixStage<K, 4, 0>(work, tw + 2 * offset, n, span, q, q);
        break;
    }
    offset += 3 * span;
  }
  if (m < n) radix2Tail<K>(work, tw + 2 * offset, n / 2);
}

// ---------------------------------------------------------------------------
// Size-384 steps, in place on three rows of 128.

// twiddleProduct(d, w): d w formed as t = (w.im d.im, w.re d.im) rounded,
// then (fma(w.re, d.re, -t.re), fma(w.im, d.re, t.im)).
template <class K>
inline typename K::V twiddleProduct(typename K::V d, typename K::V w) {
  const typename K::V t = K::mul(K::dupIm(d), K::swap(w));
  return K::fmaddsub(w, K::dupRe(d), t);
}

inline __m256 everyOther(F32, const float* tw, std::size_t k) {
  return F32::pick(tw, 2 * k, 2 * k + 2, 2 * k + 4, 2 * k + 6);
}
inline __m256d everyOther(F64, const double* tw, std::size_t k) {
  return F64::pick(tw, 2 * k, 2 * k + 2);
}

template <class K>
void twiddle384(typename K::R* dst, const typename K::R* tw, bool conj) {
  using V = typename K::V;
  const V c = conj ? K::conj384() : K::splat(typename K::R(0));
  typename K::R* row1 = dst + 2 * 128;
  typename K::R* row2 = dst + 2 * 256;
  for (std::size_t k = 0; k < 128; k += K::kLanes) {
    const V w = K::bxor(K::load(tw + 2 * k), c);
    K::store(row1 + 2 * k, twiddleProduct<K>(K::load(row1 + 2 * k), w));
  }
  for (std::size_t k = 0; k < 128; k += K::kLanes) {
    const V w = K::bxor(everyOther(K{}, tw, k), c);
    K::store(row2 + 2 * k, twiddleProduct<K>(K::load(row2 + 2 * k), w));
  }
}

template <class K>
void radix3Step384(typename K::R* dst, bool inverse) {
  using V = typename K::V;
  const V q = inverse ? K::negEven4() : K::negOdd4();
  const V h = K::splat(K::half3());
  const V r = K::splat(K::sqrt3Half());
  typename K::R* row1 = dst + 2 * 128;
  typename K::R* row2 = dst + 2 * 256;
  for (std::size_t k = 0; k < 128; k += K::kLanes) {
    const V x0 = K::load(dst + 2 * k);
    const V x1 = K::load(row1 + 2 * k);
    const V x2 = K::load(row2 + 2 * k);
    const V s = K::add(x1, x2), d = K::sub(x1, x2);
    const V t = K::add(x0, K::mul(s, h));
    const V u = K::mul(rotate<K>(d, q), r);
    K::store(dst + 2 * k, K::add(x0, s));
    K::store(row1 + 2 * k, K::add(t, u));
    K::store(row2 + 2 * k, K::sub(t, u));
  }
}

}  // namespace

// The radix-8 entries clear the upper register halves before they return:
// their last stage can be a helper that takes 256-bit values (the radix-4
// tail), which the compiler ends without the clearing, and their callers are
// portable code, which runs slowly after a return with the halves in use.
void radix8Complex64(float* work, const float* src, const std::int32_t* groups,
                     const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                     float scale) {
  radix8Pass<F32>(work, src, groups, twiddle, n, m, inverse, scale);
  _mm256_zeroupper();
}

void radix8Complex128(double* work, const double* src, const std::int32_t* groups,
                      const double* twiddle, std::size_t n, std::size_t m, bool inverse,
                      double scale) {
  radix8Pass<F64>(work, src, groups, twiddle, n, m, inverse, scale);
  _mm256_zeroupper();
}

// The single-precision pass never fuses a last radix-4 stage of block
// length 16; the double-precision pass does.
void radix4Complex64(float* work, const float* src, const std::int32_t* groups,
                     const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                     bool fused, float scale) {
  radix4Pass<F32>(work, src, groups, twiddle, n, m, inverse, fused, scale, 64);
}

void radix4Complex128(double* work, const double* src, const std::int32_t* groups,
                      const double* twiddle, std::size_t n, std::size_t m, bool inverse,
                      bool fused, double scale) {
  radix4Pass<F64>(work, src, groups, twiddle, n, m, inverse, fused, scale, 16);
}

void twiddle384Complex64(float* dst, const float* twiddle, bool conj) {
  twiddle384<F32>(dst, twiddle, conj);
}
void twiddle384Complex128(double* dst, const double* twiddle, bool conj) {
  twiddle384<F64>(dst, twiddle, conj);
}
void radix3Step384Complex64(float* dst, bool inverse) { radix3Step384<F32>(dst, inverse); }
void radix3Step384Complex128(double* dst, bool inverse) { radix3Step384<F64>(dst, inverse); }

}  // namespace ravel::fft::asm_amd64::avx2
