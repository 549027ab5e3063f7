// File: ravel-fft/internal/asm/amd64/radix_passes_inl.h
//
// The radix passes as templates over a kind K of vector operations, for the
// SIMD body files only (radix_passes_avx2.cpp, radix_passes_avx512.cpp).
// Each includes this file once, INSIDE its own per-set unnamed namespace,
// after <cstddef>, <cstdint> and its kinds, so every instruction set compiles
// its own copy under its own flags and the linker never merges them. Nothing
// here includes a header or names an instruction: all goes through K.
//
// A kind K provides: R (float or double), V (the vector), kLanes (complex
// values per vector), load, store, add, sub, mul, fmaddsub, bxor, swap
// (exchange the parts of each value), dupRe, dupIm, splat, negEven8 /
// negOdd8 (the radix-8 rotation masks: inverse / forward), root2 (the square
// root of 1/2). Pointers are to the first real part, complex index i at
// p + 2 i.
//
// The including file defines firstStage<K, R, kScale> (declared below): the
// first stage's loads and stores are what differs between the sets.
//
// Rounding: the complex product x w is p = (x.im w.im, x.re w.im) rounded,
// then (fma(x.re, w.re, -p.re), fma(x.im, w.re, p.im)): one multiply and one
// fused multiply-alternating-add. Multiplying by -i (forward) or +i
// (inverse) swaps the parts and flips one sign: exact. Every other product
// and sum is a separate, rounded operation (the build keeps the compiler
// from contracting them), so every set gives the same bits.
#ifndef RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_INL_H_
#define RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_INL_H_

// ---------------------------------------------------------------------------
// Arithmetic.

// cmul(x, w): x w as above.
template <class K>
inline typename K::V cmul(typename K::V x, typename K::V w) {
  const typename K::V p = K::mul(K::swap(x), K::dupIm(w));
  return K::fmaddsub(x, K::dupRe(w), p);
}

// rotate(x, mask): x times -i (mask of the odd lanes) or +i (even lanes).
template <class K>
inline typename K::V rotate(typename K::V x, typename K::V mask) {
  return K::bxor(K::swap(x), mask);
}

// butterfly4(x, q): the radix-4 butterfly in place, q the rotation mask.
template <class K>
inline void butterfly4(typename K::V* x, typename K::V q) {
  using V = typename K::V;
  const V s02 = K::add(x[0], x[2]), d02 = K::sub(x[0], x[2]);
  const V s13 = K::add(x[1], x[3]);
  const V r13 = rotate<K>(K::sub(x[1], x[3]), q);
  x[0] = K::add(s02, s13);
  x[1] = K::add(d02, r13);
  x[2] = K::sub(s02, s13);
  x[3] = K::sub(d02, r13);
}

// butterfly8(x, q, h): the radix-8 butterfly in place; q the rotation mask,
// h the square root of 1/2 in every lane.
template <class K>
inline void butterfly8(typename K::V* x, typename K::V q, typename K::V h) {
  using V = typename K::V;
  const V s04 = K::add(x[0], x[4]), d04 = K::sub(x[0], x[4]);
  const V s26 = K::add(x[2], x[6]), d26 = K::sub(x[2], x[6]);
  const V s15 = K::add(x[1], x[5]), d15 = K::sub(x[1], x[5]);
  const V s37 = K::add(x[3], x[7]), d37 = K::sub(x[3], x[7]);
  const V r26 = rotate<K>(d26, q), r37 = rotate<K>(d37, q);
  const V a0 = K::add(s04, s26), a2 = K::sub(s04, s26);
  const V a1 = K::add(d04, r26), a3 = K::sub(d04, r26);
  const V b0 = K::add(s15, s37), b2 = K::sub(s15, s37);
  const V b1 = K::add(d15, r37), b3 = K::sub(d15, r37);
  const V t1 = K::mul(K::add(rotate<K>(b1, q), b1), h);
  const V t2 = rotate<K>(b2, q);
  const V t3 = K::mul(K::sub(rotate<K>(b3, q), b3), h);
  x[0] = K::add(a0, b0);
  x[4] = K::sub(a0, b0);
  x[1] = K::add(a1, t1);
  x[5] = K::sub(a1, t1);
  x[2] = K::add(a2, t2);
  x[6] = K::sub(a2, t2);
  x[3] = K::add(a3, t3);
  x[7] = K::sub(a3, t3);
}

// scaleAll(x, count, s): x[k] times s (the first stage's factor).
template <class K>
inline void scaleAll(typename K::V* x, int count, typename K::V s) {
#pragma GCC unroll 8
  for (int k = 0; k < count; ++k) x[k] = K::mul(x[k], s);
}

// ---------------------------------------------------------------------------
// First stage, defined by the including file: the radix-R butterflies of
// the groups of src (group t reads src[groups[t] + k n/R], k < R) into
// work[R t, R t + R), each output times s when kScale; q the rotation mask,
// h the square root of 1/2 (radix 8), m the pass's radix-R length. Every
// read stays in src[0, n) and every store in work[0, n) whatever the group
// table holds.
template <class K, int R, bool kScale>
void firstStage(typename K::R* work, const typename K::R* src, const std::int32_t* groups,
                std::size_t n, std::size_t m, typename K::V q, typename K::V h,
                typename K::V s);

// ---------------------------------------------------------------------------
// Later stages, in place in work.

// twiddledColumn<K, R>(blk, tw, span, j, q, h, x): the twiddled radix-R
// butterfly (R = 4 or 8) of column j of the block at blk into x (not
// stored): x_d = blk[j + d span] tw[(d - 1) span + j] for d > 0. h (the
// square root of 1/2) serves radix 8 only.
template <class K, int R>
inline void twiddledColumn(const typename K::R* blk, const typename K::R* tw, std::size_t span,
                           std::size_t j, typename K::V q, typename K::V h, typename K::V* x) {
  x[0] = K::load(blk + 2 * j);
#pragma GCC unroll 8
  for (std::size_t d = 1; d < R; ++d) {
    x[d] = cmul<K>(K::load(blk + 2 * (j + d * span)), K::load(tw + 2 * ((d - 1) * span + j)));
  }
  if constexpr (R == 8) {
    butterfly8<K>(x, q, h);
  } else {
    butterfly4<K>(x, q);
  }
}

// radixStage<K, R, kSpan>: a radix-R stage (R = 4 or 8) of block length
// R span, columns j < span; runs of span entries. kSpan, when not 0, fixes
// the span at compile time (so every row offset is a constant); 0 takes
// runSpan. h serves radix 8 only.
template <class K, int R, std::size_t kSpan>
void radixStage(typename K::R* work, const typename K::R* tw, std::size_t n,
                std::size_t runSpan, typename K::V q, typename K::V h) {
  using V = typename K::V;
  const std::size_t span = kSpan != 0 ? kSpan : runSpan;
  for (std::size_t b = 0; b < n; b += R * span) {
    typename K::R* blk = work + 2 * b;
    for (std::size_t j = 0; j < span; j += K::kLanes) {
      V x[R];
      twiddledColumn<K, R>(blk, tw, span, j, q, h, x);
#pragma GCC unroll 8
      for (std::size_t d = 0; d < R; ++d) K::store(blk + 2 * (j + d * span), x[d]);
    }
  }
}

// radixColumns<K, R, kSpan>: radixStage<K, R, kSpan> with its loops
// exchanged, for a stage of several blocks: each column's twiddles are
// loaded and split into their parts once and serve the column in every
// block (the products and sums those of cmul and the butterfly). Worth it
// where a vector holds few values (double precision on AVX2), so that the
// splitting shuffles would otherwise dominate, and only while the work array
// stays in the first-level cache (n up to kColumnsLargest): the exchanged
// loops sweep the whole array once per column.
constexpr std::size_t kColumnsLargest = 2048;

template <class K, int R, std::size_t kSpan>
void radixColumns(typename K::R* work, const typename K::R* tw, std::size_t n,
                  std::size_t runSpan, typename K::V q, typename K::V h) {
  using V = typename K::V;
  const std::size_t span = kSpan != 0 ? kSpan : runSpan;
  for (std::size_t j = 0; j < span; j += K::kLanes) {
    V wr[R - 1], wi[R - 1];
#pragma GCC unroll 8
    for (std::size_t d = 0; d + 1 < R; ++d) {
      const V w = K::load(tw + 2 * (d * span + j));
      wr[d] = K::dupRe(w);
      wi[d] = K::dupIm(w);
    }
    for (std::size_t b = 0; b < n; b += R * span) {
      typename K::R* p = work + 2 * (b + j);
      V x[R];
      x[0] = K::load(p);
#pragma GCC unroll 8
      for (std::size_t d = 1; d < R; ++d) {
        const V v = K::load(p + 2 * d * span);
        x[d] = K::fmaddsub(v, wr[d - 1], K::mul(K::swap(v), wi[d - 1]));
      }
      if constexpr (R == 8) {
        butterfly8<K>(x, q, h);
      } else {
        butterfly4<K>(x, q);
      }
#pragma GCC unroll 8
      for (std::size_t d = 0; d < R; ++d) K::store(p + 2 * d * span, x[d]);
    }
  }
}

// fusedRadix8Radix2: the radix-8 stage of span m/8 over both halves
// work[0, m) and work[m, 2m) and the radix-2 stage joining them, in one
// sweep: the same operations as radixStage then radix2Tail. The first
// half's outputs go to work first and are read back for the join.
template <class K>
void fusedRadix8Radix2(typename K::R* work, const typename K::R* tw8, const typename K::R* tw2,
                       std::size_t m, typename K::V q, typename K::V h) {
  using V = typename K::V;
  const std::size_t span = m / 8;
  typename K::R* hi = work + 2 * m;
  for (std::size_t j = 0; j < span; j += K::kLanes) {
    V x[8];
    twiddledColumn<K, 8>(work, tw8, span, j, q, h, x);
#pragma GCC unroll 8
    for (std::size_t d = 0; d < 8; ++d) K::store(work + 2 * (j + d * span), x[d]);
    twiddledColumn<K, 8>(hi, tw8, span, j, q, h, x);
#pragma GCC unroll 8
    for (std::size_t d = 0; d < 8; ++d) {
      const std::size_t at = 2 * (j + d * span);
      const V a = K::load(work + at);
      const V t = cmul<K>(x[d], K::load(tw2 + at));
      K::store(work + at, K::add(a, t));
      K::store(hi + at, K::sub(a, t));
    }
  }
}

// radix2Tail: X0 = x0 + x1 w, X1 = x0 - x1 w over half = n/2 columns.
template <class K>
void radix2Tail(typename K::R* work, const typename K::R* tw, std::size_t half) {
  using V = typename K::V;
  typename K::R* hi = work + 2 * half;
  for (std::size_t j = 0; j < half; j += K::kLanes) {
    const V a = K::load(work + 2 * j);
    const V t = cmul<K>(K::load(hi + 2 * j), K::load(tw + 2 * j));
    K::store(work + 2 * j, K::add(a, t));
    K::store(hi + 2 * j, K::sub(a, t));
  }
}

// radix4Tail: the last stage of a radix-8 pass when m = n/4: columns
// j < n/4, x_d = work[j + d n/4] tail_d[j].
template <class K>
void radix4Tail(typename K::R* work, const typename K::R* tw, std::size_t n, typename K::V q) {
  radixStage<K, 4, 0>(work, tw, n, n / 4, q, q);
}

// ---------------------------------------------------------------------------
// The radix-8 pass: the first stage (scaled unless scale is 1), the radix-8
// stages of block length 64, 512, ..., m, then a radix-2 (m = n/2, fused
// with the last radix-8 stage when there is one) or radix-4 (m = n/4) stage.

template <class K>
void radix8Pass(typename K::R* work, const typename K::R* src, const std::int32_t* groups,
                const typename K::R* tw, std::size_t n, std::size_t m, bool inverse,
                typename K::R scale) {
  using V = typename K::V;
  const V q = inverse ? K::negEven8() : K::negOdd8();
  const V h = K::splat(K::root2());
  const V s = K::splat(scale);
  if (scale == typename K::R(1)) {
    firstStage<K, 8, false>(work, src, groups, n, m, q, h, s);
  } else {
    firstStage<K, 8, true>(work, src, groups, n, m, q, h, s);
  }
  std::size_t offset = 0;
  for (std::size_t c = 64; c <= m; c *= 8) {
    if (c == m && 2 * m == n) {
      // The last radix-8 stage and the radix-2 stage in one sweep.
      fusedRadix8Radix2<K>(work, tw + 2 * offset, tw + 2 * (offset + 7 * (c / 8)), m, q, h);
      return;
    }
    if constexpr (K::kLanes == 2) {
      if (c < n && n <= kColumnsLargest) {
        radixColumns<K, 8, 0>(work, tw + 2 * offset, n, c / 8, q, h);
        offset += 7 * (c / 8);
        continue;
      }
    }
    switch (c) {
      case 64:
        radixStage<K, 8, 8>(work, tw + 2 * offset, n, 8, q, h);
        break;
      case 512:
        radixStage<K, 8, 64>(work, tw + 2 * offset, n, 64, q, h);
        break;
      case 4096:
        radixStage<K, 8, 512>(work, tw + 2 * offset, n, 512, q, h);
        break;
      default:
        radixStage<K, 8, 0>(work, tw + 2 * offset, n, c / 8, q, h);
        break;
    }
    offset += 7 * (c / 8);
  }
  if (2 * m == n) {
    radix2Tail<K>(work, tw + 2 * offset, n / 2);
  } else if (4 * m == n) {
    radix4Tail<K>(work, tw + 2 * offset, n, q);
  }
}

#endif  // RAVEL_FFT_INTERNAL_ASM_AMD64_RADIX_PASSES_INL_H_
