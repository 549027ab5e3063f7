// The single-precision AVX2 radix passes of the lengths the fast codelets
// run most, written out at compile time: the radix-8 pass of 256, 512 and
// 1024 points and the radix-4 pass of 128 points. Every other length goes on
// to the general bodies (radix_passes_avx2.cpp).
//
// The operations and their order are those of the general bodies (the
// stages of radix_passes_inl.h); what differs is only how the data move:
// the first stage computes its store addresses from constants and one or two
// table entries per step, and where several blocks (or the two halves of a
// fused last stage) use the same twiddle factors, each factor is split into
// its duplicated real and imaginary parts once instead of once per block.
// The products are formed from the
// same parts in the same way, so every output is the same bit for bit.
//
// Everything but the two entry points is in an unnamed namespace, so no code
// built with these flags can be merged into portable code.
#include "ravel-fft/internal/asm/amd64/radix_passes_single_avx2.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/package_data.h"
#include "ravel-fft/internal/asm/amd64/radix_passes_avx2.h"

namespace ravel::fft::asm_amd64::avx2 {
namespace {

#include "ravel-fft/internal/asm/amd64/radix_passes_kinds_avx2.h"

#include "ravel-fft/internal/asm/amd64/radix_passes_inl.h"

using V = __m256;

// ---------------------------------------------------------------------------
// First stage of n points, radix R, the pass's radix-R length m: group t
// reads src[groups[t] + k n/R] and stores its R outputs at work[R t]. As in
// the general body the stage takes the groups in the order of their starts,
// o = 4 u + i for lane i, and the group that starts at o is
// t = groups[o / r] / r + (m/R) (o mod r), r = n/m: with r at most 4 the
// four lanes of a step read one (r = 4), two (r = 2) or four (r = 1) table
// entries, and o mod r is the lane's own constant. The mask keeps every
// store inside work whatever the table holds.

// transposeStore4(dst, x): the 4 x 4 block x[k] lane i stored as
// dst[i][k] (complex positions).
inline void transposeStore4(float* const* dst, const V* x) {
  const __m256d a = _mm256_castps_pd(x[0]), b = _mm256_castps_pd(x[1]);
  const __m256d c = _mm256_castps_pd(x[2]), d = _mm256_castps_pd(x[3]);
  const __m256d t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
  const __m256d t2 = _mm256_unpacklo_pd(c, d), t3 = _mm256_unpackhi_pd(c, d);
  _mm256_storeu_pd(reinterpret_cast<double*>(dst[0]), _mm256_permute2f128_pd(t0, t2, 0x20));
  _mm256_storeu_pd(reinterpret_cast<double*>(dst[1]), _mm256_permute2f128_pd(t1, t3, 0x20));
  _mm256_storeu_pd(reinterpret_cast<double*>(dst[2]), _mm256_permute2f128_pd(t0, t2, 0x31));
  _mm256_storeu_pd(reinterpret_cast<double*>(dst[3]), _mm256_permute2f128_pd(t1, t3, 0x31));
}

template <int R, bool kScale, std::size_t kN, std::size_t kM>
void firstStage(float* work, const float* src, const std::int32_t* groups, V q, V h, V s) {
  constexpr std::size_t kStride = kN / R;
  constexpr std::size_t kRadix = kN / kM;  // the last stage's radix
  constexpr int kShift = kRadix == 1 ? 0 : kRadix == 2 ? 1 : 2;
  constexpr std::size_t kPerQ = kM / R;
  static_assert(kRadix == 1 || kRadix == 2 || kRadix == 4);
  static_assert(kStride % 4 == 0);
  const auto head = [&](std::size_t at) {
    return (static_cast<std::size_t>(groups[at]) >> kShift) & (kPerQ - 1);
  };
  for (std::size_t u = 0; u < kStride / 4; ++u) {
    const float* row = src + 8 * u;
    V x[R];
#pragma GCC unroll 8
    for (int k = 0; k < R; ++k) x[k] = F32::load(row + 2 * kStride * static_cast<std::size_t>(k));
    if constexpr (R == 8) {
      butterfly8<F32>(x, q, h);
    } else {
      butterfly4<F32>(x, q);
    }
    if constexpr (kScale) scaleAll<F32>(x, R, s);
    float* dst[4];
    if constexpr (kRadix == 1) {
#pragma GCC unroll 4
      for (std::size_t i = 0; i < 4; ++i) dst[i] = work + 2 * R * head(4 * u + i);
    } else if constexpr (kRadix == 2) {
      dst[0] = work + 2 * R * head(2 * u);
      dst[1] = dst[0] + 2 * R * kPerQ;
      dst[2] = work + 2 * R * head(2 * u + 1);
      dst[3] = dst[2] + 2 * R * kPerQ;
    } else {
      dst[0] = work + 2 * R * head(u);
      dst[1] = dst[0] + 2 * R * kPerQ;
      dst[2] = dst[1] + 2 * R * kPerQ;
      dst[3] = dst[2] + 2 * R * kPerQ;
    }
    transposeStore4(dst, x);
    if constexpr (R == 8) {
      float* const hi[4] = {dst[0] + 8, dst[1] + 8, dst[2] + 8, dst[3] + 8};
      transposeStore4(hi, x + 4);
    }
  }
}

// ---------------------------------------------------------------------------
// Later stages.

// cmulSplit(x, wr, wi): cmul(x, w) with wr = dupRe(w), wi = dupIm(w) given.
inline V cmulSplit(V x, V wr, V wi) {
  return F32::fmaddsub(x, wr, F32::mul(F32::swap(x), wi));
}

// sharedTwiddleStage<R, kSpan, kN>: radixStage<F32, R, kSpan> over kN
// points. The twiddle factors of a column are the same in every block, so
// their parts are split once, before the first block.
template <int R, std::size_t kSpan, std::size_t kN>
void sharedTwiddleStage(float* work, const float* tw, V q, V h) {
  constexpr std::size_t kCols = kSpan / 4;
  V wr[R - 1][kCols], wi[R - 1][kCols];
#pragma GCC unroll 8
  for (std::size_t d = 1; d < R; ++d) {
#pragma GCC unroll 16
    for (std::size_t c = 0; c < kCols; ++c) {
      const V w = F32::load(tw + 2 * ((d - 1) * kSpan + 4 * c));
      wr[d - 1][c] = F32::dupRe(w);
      wi[d - 1][c] = F32::dupIm(w);
    }
  }
  for (std::size_t b = 0; b < kN; b += R * kSpan) {
    float* blk = work + 2 * b;
#pragma GCC unroll 16
    for (std::size_t c = 0; c < kCols; ++c) {
      const std::size_t j = 4 * c;
      V x[R];
      x[0] = F32::load(blk + 2 * j);
#pragma GCC unroll 8
      for (std::size_t d = 1; d < R; ++d) {
        x[d] = cmulSplit(F32::load(blk + 2 * (j + d * kSpan)), wr[d - 1][c], wi[d - 1][c]);
      }
      if constexpr (R == 8) {
        butterfly8<F32>(x, q, h);
      } else {
        butterfly4<F32>(x, q);
      }
#pragma GCC unroll 8
      for (std::size_t d = 0; d < R; ++d) F32::store(blk + 2 * (j + d * kSpan), x[d]);
    }
  }
}

// fusedRadix4Radix2At128: the radix-4 stage of span 16 over both halves of
// 128 points and the radix-2 stage joining them (fusedRadix4Radix2 of the
// general body); the halves share the split parts of their twiddle factors.
void fusedRadix4Radix2At128(float* work, const float* tw4, const float* tw2, V q) {
  constexpr std::size_t kSpan = 16;
  float* hi = work + 2 * 64;
  for (std::size_t j = 0; j < kSpan; j += 4) {
    V a[4], b[4];
    a[0] = F32::load(work + 2 * j);
    b[0] = F32::load(hi + 2 * j);
#pragma GCC unroll 4
    for (std::size_t d = 1; d < 4; ++d) {
      const V w = F32::load(tw4 + 2 * ((d - 1) * kSpan + j));
      const V wr = F32::dupRe(w), wi = F32::dupIm(w);
      a[d] = cmulSplit(F32::load(work + 2 * (j + d * kSpan)), wr, wi);
      b[d] = cmulSplit(F32::load(hi + 2 * (j + d * kSpan)), wr, wi);
    }
    butterfly4<F32>(a, q);
    butterfly4<F32>(b, q);
#pragma GCC unroll 4
    for (std::size_t d = 0; d < 4; ++d) {
      const std::size_t at = 2 * (j + d * kSpan);
      const V t = cmul<F32>(b[d], F32::load(tw2 + at));
      F32::store(work + at, F32::add(a[d], t));
      F32::store(hi + at, F32::sub(a[d], t));
    }
  }
}

// fusedRadix8Radix2At1024: the radix-8 stage of span 64 over both halves of
// 1024 points and the radix-2 stage joining them (fusedRadix8Radix2 of the
// shared stages); the halves share the split parts of their twiddle
// factors, and the first half's outputs wait in registers (or wherever the
// compiler keeps them) for the join instead of going through work.
void fusedRadix8Radix2At1024(float* work, const float* tw8, const float* tw2, V q, V h) {
  constexpr std::size_t kSpan = 64;
  float* hi = work + 2 * 512;
  for (std::size_t j = 0; j < kSpan; j += 4) {
    V wr[8], wi[8];
#pragma GCC unroll 8
    for (std::size_t d = 1; d < 8; ++d) {
      const V w = F32::load(tw8 + 2 * ((d - 1) * kSpan + j));
      wr[d] = F32::dupRe(w);
      wi[d] = F32::dupIm(w);
    }
    V x[8];
    x[0] = F32::load(work + 2 * j);
#pragma GCC unroll 8
    for (std::size_t d = 1; d < 8; ++d) {
      x[d] = cmulSplit(F32::load(work + 2 * (j + d * kSpan)), wr[d], wi[d]);
    }
    butterfly8<F32>(x, q, h);
    V y[8];
    y[0] = F32::load(hi + 2 * j);
#pragma GCC unroll 8
    for (std::size_t d = 1; d < 8; ++d) {
      y[d] = cmulSplit(F32::load(hi + 2 * (j + d * kSpan)), wr[d], wi[d]);
    }
    butterfly8<F32>(y, q, h);
#pragma GCC unroll 8
    for (std::size_t d = 0; d < 8; ++d) {
      const std::size_t at = 2 * (j + d * kSpan);
      const V a = x[d];
      const V t = cmul<F32>(y[d], F32::load(tw2 + at));
      F32::store(work + at, F32::add(a, t));
      F32::store(hi + at, F32::sub(a, t));
    }
  }
}

// ---------------------------------------------------------------------------
// The passes. Twiddle offsets (complex entries) follow the prepared layout:
// seven runs of span entries per radix-8 stage (three per radix-4 stage),
// then the last stage's runs.

template <std::size_t kN>
void radix8Sized(float* work, const float* src, const std::int32_t* groups, const float* tw,
                 bool inverse, float scale) {
  const V q = inverse ? F32::negEven8() : F32::negOdd8();
  const V h = F32::splat(F32::root2());
  const V s = F32::splat(scale);
  constexpr std::size_t kM = kN == 256 ? 64 : 512;
  if (scale == 1.0f) {
    firstStage<8, false, kN, kM>(work, src, groups, q, h, s);
  } else {
    firstStage<8, true, kN, kM>(work, src, groups, q, h, s);
  }
  sharedTwiddleStage<8, 8, kN>(work, tw, q, h);
  constexpr std::size_t kOffset = 7 * 8;
  if constexpr (kN == 256) {
    radixStage<F32, 4, 64>(work, tw + 2 * kOffset, kN, 64, q, q);
  } else if constexpr (kN == 512) {
    radixStage<F32, 8, 64>(work, tw + 2 * kOffset, kN, 64, q, h);
  } else {
    fusedRadix8Radix2At1024(work, tw + 2 * kOffset, tw + 2 * (kOffset + 7 * 64), q, h);
  }
}

void radix4At128(float* work, const float* src, const std::int32_t* groups, const float* tw,
                 bool inverse, bool fused, float scale) {
  const V q = inverse ? F32::negEven4() : F32::negOdd4();
  const V s = F32::splat(scale);
  if (scale == 1.0f) {
    firstStage<4, false, 128, 64>(work, src, groups, q, q, s);
  } else {
    firstStage<4, true, 128, 64>(work, src, groups, q, q, s);
  }
  sharedTwiddleStage<4, 4, 128>(work, tw, q, q);
  constexpr std::size_t kOffset = 3 * 4;
  if (fused) {
    fusedRadix4Radix2At128(work, tw + 2 * kOffset, tw + 2 * (kOffset + 3 * 16), q);
  } else {
    radixStage<F32, 4, 16>(work, tw + 2 * kOffset, 128, 16, q, q);
    radix2Tail<F32>(work, tw + 2 * (kOffset + 3 * 16), 64);
  }
}

}  // namespace

// Like the general radix-8 entry, these clear the upper register halves
// before they return to their portable callers.
void radix8SingleComplex64(float* work, const float* src, const std::int32_t* groups,
                           const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                           float scale) {
  switch (n) {
    case 256:
      radix8Sized<256>(work, src, groups, twiddle, inverse, scale);
      break;
    case 512:
      radix8Sized<512>(work, src, groups, twiddle, inverse, scale);
      break;
    case 1024:
      radix8Sized<1024>(work, src, groups, twiddle, inverse, scale);
      break;
    default:
      radix8Complex64(work, src, groups, twiddle, n, m, inverse, scale);
      return;
  }
  _mm256_zeroupper();
}

void radix4SingleComplex64(float* work, const float* src, const std::int32_t* groups,
                           const float* twiddle, std::size_t n, std::size_t m, bool inverse,
                           bool fused, float scale) {
  if (n == 128) {
    radix4At128(work, src, groups, twiddle, inverse, fused, scale);
    _mm256_zeroupper();
    return;
  }
  radix4Complex64(work, src, groups, twiddle, n, m, inverse, fused, scale);
}

}  // namespace ravel::fft::asm_amd64::avx2
