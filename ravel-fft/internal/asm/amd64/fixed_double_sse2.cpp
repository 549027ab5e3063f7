// The SSE2 bodies of the double-precision fixed-size kernels of 4 to 32768
// points (fixed_double_sse2.h). Compiled with -msse2 only; every helper lives
// in the anonymous namespace so no instantiation can be merged into code of
// another instruction set. The bodies check nothing: fixed_double_sse.cpp
// tests the lengths before it calls one.
//
// One complex value per 128-bit vector; every load and store of a user array
// is unaligned. Every product is two multiplies and one add, never fused:
// x w = (xr wr - xi wi, xr wi + xi wr); the inverse flips the sign of the
// twiddle's imaginary half first, which gives x conj(w). rot(v) is v times -i
// forward, (vi, -vr), and v times +i inverse, (-vi, vr).
//
// The plans (N points; a stage of span S combines values S apart in blocks
// of R S, leg q of butterfly j times twiddle entry q j N/(R S); the span-1
// stages have no products, every other stage multiplies also for j = 0):
//   4, 8              written out, all values held in registers;
//   radix-2, 32-256   the bit-reversal gather merged with the span-1 stage,
//                     then radix-2 stages of spans 2 to N/2;
//   radix-2, 512      the bit-reversal gather, radix-2 stages of spans 1 to
//                     256;
//   16 radix-2 and    bit-reversed four-point blocks (the spans 1 and 2 in
//   128 radix-4-      one pass, with rot as the span-2 factor; merged with
//   then-2            the gather at 16 points), then radix-2 stages of spans
//                     4 to N/2;
//   radix-4           the base-4 digit-reversal gather, radix-4 stages of
//                     spans 1, 4, ..., N/4;
//   radix-4-then-2    the radix-4-then-2 gather, radix-4 stages of spans 1 to
//                     N/8, one radix-2 stage of span N/2.
// The work buffer is dst, or scratch when dst begins at src's first element;
// the forward copies a scratch result to dst, the inverse scales every value
// by 1/N (an exact power of two) on its way to dst. The 8-point inverses
// store their unscaled results in scratch[0, 8) and then scale them into dst
// on every call.
#include "ravel-fft/internal/asm/amd64/fixed_double_sse2.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/package_data.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::asm_amd64::sse2_double {
namespace {

using Vec = __m128d;

// The sign bit of the real half (lane 0) or of the imaginary half (lane 1)
// of one double-precision value.
alignas(16) constexpr std::uint64_t maskNegLoPD[2] = {kSign64, 0};
alignas(16) constexpr std::uint64_t maskNegHiPD[2] = {0, kSign64};

Vec Load(const Complex128* p) { return _mm_loadu_pd(reinterpret_cast<const double*>(p)); }
void Store(Complex128* p, Vec v) { _mm_storeu_pd(reinterpret_cast<double*>(p), v); }
Vec NegLo() { return _mm_load_pd(reinterpret_cast<const double*>(maskNegLoPD)); }
Vec NegHi() { return _mm_load_pd(reinterpret_cast<const double*>(maskNegHiPD)); }
Vec Swap(Vec x) { return _mm_shuffle_pd(x, x, 1); }

// InverseScale<N>(): 1/N, exact for every power of two here.
template <std::size_t N>
constexpr double InverseScale() {
  static_assert(N >= 4 && (N & (N - 1)) == 0);
  return 1.0 / static_cast<double>(N);
}

// Twiddle<kInverse>(w): the entry as stored (forward) or conjugated.
template <bool kInverse>
Vec Twiddle(const Complex128* w) {
  const Vec v = Load(w);
  if constexpr (kInverse) return _mm_xor_pd(v, NegHi());
  return v;
}

// Mul(x, w): (xr wr - xi wi, xi wr + xr wi).
Vec Mul(Vec x, Vec w) {
  const Vec wr = _mm_unpacklo_pd(w, w);
  const Vec wi = _mm_unpackhi_pd(w, w);
  const Vec a = _mm_mul_pd(x, wr);        // (xr wr, xi wr)
  const Vec b = _mm_mul_pd(Swap(x), wi);  // (xi wi, xr wi)
  return _mm_add_pd(a, _mm_xor_pd(b, NegLo()));
}

template <bool kInverse>
Vec Rot(Vec v) {
  return _mm_xor_pd(Swap(v), kInverse ? NegLo() : NegHi());
}

// Butterfly4<kInverse>: the radix-4 butterfly of legs a0..a3 (already
// twiddled), in place: b0 = a0 + a2, b1 = a0 - a2, b2 = a1 + a3,
// b3 = rot(a1 - a3); results b0 + b2, b1 + b3, b0 - b2, b1 - b3.
template <bool kInverse>
void Butterfly4(Vec& a0, Vec& a1, Vec& a2, Vec& a3) {
  const Vec b0 = _mm_add_pd(a0, a2);
  const Vec b1 = _mm_sub_pd(a0, a2);
  const Vec b2 = _mm_add_pd(a1, a3);
  const Vec b3 = Rot<kInverse>(_mm_sub_pd(a1, a3));
  a0 = _mm_add_pd(b0, b2);
  a1 = _mm_add_pd(b1, b3);
  a2 = _mm_sub_pd(b0, b2);
  a3 = _mm_sub_pd(b1, b3);
}

// FourPoint<kInverse>: the radix-2 stages of spans 1 and 2 on four values in
// bit-reversed order, in place: c0 = p0 + p1, c1 = p0 - p1, c2 = p2 + p3,
// c3 = rot(p2 - p3); results c0 + c2, c1 + c3, c0 - c2, c1 - c3.
template <bool kInverse>
void FourPoint(Vec& p0, Vec& p1, Vec& p2, Vec& p3) {
  const Vec c0 = _mm_add_pd(p0, p1);
  const Vec c1 = _mm_sub_pd(p0, p1);
  const Vec c2 = _mm_add_pd(p2, p3);
  const Vec c3 = Rot<kInverse>(_mm_sub_pd(p2, p3));
  p0 = _mm_add_pd(c0, c2);
  p1 = _mm_add_pd(c1, c3);
  p2 = _mm_sub_pd(c0, c2);
  p3 = _mm_sub_pd(c1, c3);
}

// Radix2Stage<N, S, kInverse>(x, w): for every block of 2S and j < S,
// a = x[g+j], b = x[g+j+S] w[j N/(2S)]; x[g+j] = a + b, x[g+j+S] = a - b.
template <std::size_t N, std::size_t S, bool kInverse>
void Radix2Stage(Complex128* x, const Complex128* w) {
  constexpr std::size_t stride = N / (2 * S);
  for (std::size_t g = 0; g < N; g += 2 * S) {
    for (std::size_t j = 0; j < S; ++j) {
      Complex128* p = x + g + j;
      const Vec a = Load(p);
      Vec b = Load(p + S);
      if constexpr (S > 1) b = Mul(b, Twiddle<kInverse>(w + j * stride));
      Store(p, _mm_add_pd(a, b));
      Store(p + S, _mm_sub_pd(a, b));
    }
  }
}

// Radix2Stages<N, S, kInverse>: the radix-2 stages of spans S, 2S, ..., N/2.
template <std::size_t N, std::size_t S, bool kInverse>
void Radix2Stages(Complex128* x, const Complex128* w) {
  if constexpr (S < N) {
    Radix2Stage<N, S, kInverse>(x, w);
    Radix2Stages<N, 2 * S, kInverse>(x, w);
  }
}

// Radix4Stage<N, S, kInverse>(x, w): for every block of 4S and j < S, legs
// a_q = x[g+j+qS] w[q j N/(4S)] (q = 1, 2, 3; none at span 1), the radix-4
// butterfly, results to the same four places.
template <std::size_t N, std::size_t S, bool kInverse>
void Radix4Stage(Complex128* x, const Complex128* w) {
  constexpr std::size_t stride = N / (4 * S);
  for (std::size_t g = 0; g < N; g += 4 * S) {
    for (std::size_t j = 0; j < S; ++j) {
      Complex128* p = x + g + j;
      Vec a0 = Load(p);
      Vec a1 = Load(p + S);
      Vec a2 = Load(p + 2 * S);
      Vec a3 = Load(p + 3 * S);
      if constexpr (S > 1) {
        a1 = Mul(a1, Twiddle<kInverse>(w + j * stride));
        a2 = Mul(a2, Twiddle<kInverse>(w + 2 * j * stride));
        a3 = Mul(a3, Twiddle<kInverse>(w + 3 * j * stride));
      }
      Butterfly4<kInverse>(a0, a1, a2, a3);
      Store(p, a0);
      Store(p + S, a1);
      Store(p + 2 * S, a2);
      Store(p + 3 * S, a3);
    }
  }
}

// Radix4Stages<N, S, kEnd, kInverse>: the radix-4 stages of spans S, 4S, ...
// below kEnd.
template <std::size_t N, std::size_t S, std::size_t kEnd, bool kInverse>
void Radix4Stages(Complex128* x, const Complex128* w) {
  if constexpr (S < kEnd) {
    Radix4Stage<N, S, kInverse>(x, w);
    Radix4Stages<N, 4 * S, kEnd, kInverse>(x, w);
  }
}

// Gather<N>(x, src, table): x[j] = src[table[j]].
template <std::size_t N>
void Gather(Complex128* x, const Complex128* src, const std::int64_t* table) {
  for (std::size_t j = 0; j < N; ++j) Store(x + j, Load(src + table[j]));
}

// GatherRadix2<N>(x, src): the bit-reversal gather merged with the span-1
// radix-2 stage: with r the reversal of 2p, x[2p] = src[r] + src[r + N/2]
// and x[2p+1] = src[r] - src[r + N/2].
template <std::size_t N>
void GatherRadix2(Complex128* x, const Complex128* src) {
  const std::int64_t* rev = kernels::PermutationTable<N, 2>().data();
  for (std::size_t j = 0; j < N; j += 2) {
    const Vec a = Load(src + rev[j]);
    const Vec b = Load(src + rev[j] + N / 2);
    Store(x + j, _mm_add_pd(a, b));
    Store(x + j + 1, _mm_sub_pd(a, b));
  }
}

// GatherFourPoint<N, kInverse>(x, src): the bit-reversal gather merged with
// the four-point blocks.
template <std::size_t N, bool kInverse>
void GatherFourPoint(Complex128* x, const Complex128* src) {
  const std::int64_t* rev = kernels::PermutationTable<N, 2>().data();
  for (std::size_t j = 0; j < N; j += 4) {
    Vec p0 = Load(src + rev[j]);
    Vec p1 = Load(src + rev[j + 1]);
    Vec p2 = Load(src + rev[j + 2]);
    Vec p3 = Load(src + rev[j + 3]);
    FourPoint<kInverse>(p0, p1, p2, p3);
    Store(x + j, p0);
    Store(x + j + 1, p1);
    Store(x + j + 2, p2);
    Store(x + j + 3, p3);
  }
}

// FourPointPass<N, kInverse>(x): the four-point blocks over the N/4
// consecutive quadruples, in place.
template <std::size_t N, bool kInverse>
void FourPointPass(Complex128* x) {
  for (std::size_t j = 0; j < N; j += 4) {
    Vec p0 = Load(x + j);
    Vec p1 = Load(x + j + 1);
    Vec p2 = Load(x + j + 2);
    Vec p3 = Load(x + j + 3);
    FourPoint<kInverse>(p0, p1, p2, p3);
    Store(x + j, p0);
    Store(x + j + 1, p1);
    Store(x + j + 2, p2);
    Store(x + j + 3, p3);
  }
}

// WorkBuffer(dst, src, scratch): dst, or scratch when dst is src.
Complex128* WorkBuffer(Complex128* dst, const Complex128* src, Complex128* scratch) {
  return dst == src ? scratch : dst;
}

// Finish<N, kInverse>(dst, work): the forward copies a work buffer other
// than dst into dst; the inverse stores every work value times 1/N to dst.
template <std::size_t N, bool kInverse>
void Finish(Complex128* dst, const Complex128* work) {
  if constexpr (kInverse) {
    const Vec s = _mm_set1_pd(InverseScale<N>());
    for (std::size_t j = 0; j < N; ++j) Store(dst + j, _mm_mul_pd(Load(work + j), s));
  } else if (work != dst) {
    for (std::size_t j = 0; j < N; ++j) Store(dst + j, Load(work + j));
  }
}

// Radix2Plan<N, kInverse>: 32 to 512 points.
template <std::size_t N, bool kInverse>
void Radix2Plan(Complex128* dst, const Complex128* src, const Complex128* w, Complex128* scratch) {
  Complex128* x = WorkBuffer(dst, src, scratch);
  if constexpr (N >= 512) {
    Gather<N>(x, src, kernels::PermutationTable<N, 2>().data());
    Radix2Stage<N, 1, kInverse>(x, w);
  } else {
    GatherRadix2<N>(x, src);
  }
  Radix2Stages<N, 2, kInverse>(x, w);
  Finish<N, kInverse>(dst, x);
}

// FourPointPlan<N, kInverse, kMerged>: four-point blocks, merged with the
// gather (16 points) or as a pass of their own (128 points), then radix-2
// stages of spans 4 to N/2.
template <std::size_t N, bool kInverse, bool kMerged>
void FourPointPlan(Complex128* dst, const Complex128* src, const Complex128* w,
                   Complex128* scratch) {
  Complex128* x = WorkBuffer(dst, src, scratch);
  if constexpr (kMerged) {
    GatherFourPoint<N, kInverse>(x, src);
  } else {
    Gather<N>(x, src, kernels::PermutationTable<N, 2>().data());
    FourPointPass<N, kInverse>(x);
  }
  Radix2Stages<N, 4, kInverse>(x, w);
  Finish<N, kInverse>(dst, x);
}

// Radix4Plan<N, kInverse>: N a power of four.
template <std::size_t N, bool kInverse>
void Radix4Plan(Complex128* dst, const Complex128* src, const Complex128* w, Complex128* scratch) {
  Complex128* x = WorkBuffer(dst, src, scratch);
  Gather<N>(x, src, kernels::PermutationTable<N, 4>().data());
  Radix4Stages<N, 1, N, kInverse>(x, w);
  Finish<N, kInverse>(dst, x);
}

// Radix4Then2Plan<N, kInverse>(..., table): N/2 a power of four; table is
// the radix-4-then-2 permutation of N.
template <std::size_t N, bool kInverse>
void Radix4Then2Plan(Complex128* dst, const Complex128* src, const Complex128* w,
                     Complex128* scratch, const std::int64_t* table) {
  Complex128* x = WorkBuffer(dst, src, scratch);
  Gather<N>(x, src, table);
  Radix4Stages<N, 1, N / 2, kInverse>(x, w);
  Radix2Stage<N, N / 2, kInverse>(x, w);
  Finish<N, kInverse>(dst, x);
}

template <std::size_t N, bool kInverse>
void Radix4Then2Plan(Complex128* dst, const Complex128* src, const Complex128* w,
                     Complex128* scratch) {
  Radix4Then2Plan<N, kInverse>(dst, src, w, scratch, kernels::PermutationTable<N, -24>().data());
}

// Emit8<kInverse, kWork>(dst, src, scratch, X): the 8-point results. The
// inverse stores them unscaled to scratch, then scaled by 1/8 to dst; the
// forward stores them to dst, or (kWork) to the work buffer, which it
// copies to dst when that is scratch.
template <bool kInverse, bool kWork>
void Emit8(Complex128* dst, const Complex128* src, Complex128* scratch, const Vec (&X)[8]) {
  if constexpr (kInverse) {
    for (std::size_t k = 0; k < 8; ++k) Store(scratch + k, X[k]);
    const Vec s = _mm_set1_pd(InverseScale<8>());
    for (std::size_t k = 0; k < 8; ++k) Store(dst + k, _mm_mul_pd(Load(scratch + k), s));
  } else if constexpr (kWork) {
    Complex128* x = WorkBuffer(dst, src, scratch);
    for (std::size_t k = 0; k < 8; ++k) Store(x + k, X[k]);
    Finish<8, false>(dst, x);
  } else {
    for (std::size_t k = 0; k < 8; ++k) Store(dst + k, X[k]);
  }
}

template <bool kInverse>
void Size4(Complex128* dst, const Complex128* src, const Complex128*, Complex128*) {
  Vec a0 = Load(src);
  Vec a1 = Load(src + 1);
  Vec a2 = Load(src + 2);
  Vec a3 = Load(src + 3);
  Butterfly4<kInverse>(a0, a1, a2, a3);
  if constexpr (kInverse) {
    const Vec s = _mm_set1_pd(InverseScale<4>());
    a0 = _mm_mul_pd(a0, s);
    a1 = _mm_mul_pd(a1, s);
    a2 = _mm_mul_pd(a2, s);
    a3 = _mm_mul_pd(a3, s);
  }
  Store(dst, a0);
  Store(dst + 1, a1);
  Store(dst + 2, a2);
  Store(dst + 3, a3);
}

// Size8Radix2: inputs in bit-reversed order, the radix-2 stages of spans 1,
// 2 (rot as the factor of j = 1) and 4 (j = 0 no product, j = 1 w[1], j = 2
// rot, j = 3 w[3]).
template <bool kInverse>
void Size8Radix2(Complex128* dst, const Complex128* src, const Complex128* w,
                 Complex128* scratch) {
  const Vec x0 = Load(src), x1 = Load(src + 1), x2 = Load(src + 2), x3 = Load(src + 3);
  const Vec x4 = Load(src + 4), x5 = Load(src + 5), x6 = Load(src + 6), x7 = Load(src + 7);
  // Span 1 on (x0, x4), (x2, x6), (x1, x5), (x3, x7).
  const Vec s0 = _mm_add_pd(x0, x4), s1 = _mm_sub_pd(x0, x4);
  const Vec s2 = _mm_add_pd(x2, x6), s3 = _mm_sub_pd(x2, x6);
  const Vec s4 = _mm_add_pd(x1, x5), s5 = _mm_sub_pd(x1, x5);
  const Vec s6 = _mm_add_pd(x3, x7), s7 = _mm_sub_pd(x3, x7);
  // Span 2: the 4-point transforms of the even (E) and odd (O) inputs.
  const Vec r3 = Rot<kInverse>(s3), r7 = Rot<kInverse>(s7);
  const Vec e0 = _mm_add_pd(s0, s2), e2 = _mm_sub_pd(s0, s2);
  const Vec e1 = _mm_add_pd(s1, r3), e3 = _mm_sub_pd(s1, r3);
  const Vec o0 = _mm_add_pd(s4, s6), o2 = _mm_sub_pd(s4, s6);
  const Vec o1 = _mm_add_pd(s5, r7), o3 = _mm_sub_pd(s5, r7);
  // Span 4.
  const Vec t1 = Mul(o1, Twiddle<kInverse>(w + 1));
  const Vec t2 = Rot<kInverse>(o2);
  const Vec t3 = Mul(o3, Twiddle<kInverse>(w + 3));
  const Vec X[8] = {_mm_add_pd(e0, o0), _mm_add_pd(e1, t1), _mm_add_pd(e2, t2),
                    _mm_add_pd(e3, t3), _mm_sub_pd(e0, o0), _mm_sub_pd(e1, t1),
                    _mm_sub_pd(e2, t2), _mm_sub_pd(e3, t3)};
  Emit8<kInverse, false>(dst, src, scratch, X);
}

// Size8Radix4: radix-4 butterflies on the even and odd inputs (E, O), then
// X[k] = E[k] + w[k] O[k], X[k+4] = E[k] - w[k] O[k] (no product at k = 0).
template <bool kInverse>
void Size8Radix4(Complex128* dst, const Complex128* src, const Complex128* w,
                 Complex128* scratch) {
  Vec e0 = Load(src), e1 = Load(src + 2), e2 = Load(src + 4), e3 = Load(src + 6);
  Vec o0 = Load(src + 1), o1 = Load(src + 3), o2 = Load(src + 5), o3 = Load(src + 7);
  Butterfly4<kInverse>(e0, e1, e2, e3);
  Butterfly4<kInverse>(o0, o1, o2, o3);
  const Vec t1 = Mul(o1, Twiddle<kInverse>(w + 1));
  const Vec t2 = Mul(o2, Twiddle<kInverse>(w + 2));
  const Vec t3 = Mul(o3, Twiddle<kInverse>(w + 3));
  const Vec X[8] = {_mm_add_pd(e0, o0), _mm_add_pd(e1, t1), _mm_add_pd(e2, t2),
                    _mm_add_pd(e3, t3), _mm_sub_pd(e0, o0), _mm_sub_pd(e1, t1),
                    _mm_sub_pd(e2, t2), _mm_sub_pd(e3, t3)};
  Emit8<kInverse, true>(dst, src, scratch, X);
}

// Size8Radix8: natural order; A/B the sums and differences of x[k] and
// x[k+4], then two radix-4 layers with rot, w[1] and w[3].
template <bool kInverse>
void Size8Radix8(Complex128* dst, const Complex128* src, const Complex128* w,
                 Complex128* scratch) {
  const Vec x0 = Load(src), x1 = Load(src + 1), x2 = Load(src + 2), x3 = Load(src + 3);
  const Vec x4 = Load(src + 4), x5 = Load(src + 5), x6 = Load(src + 6), x7 = Load(src + 7);
  const Vec a0 = _mm_add_pd(x0, x4), b0 = _mm_sub_pd(x0, x4);
  const Vec a1 = _mm_add_pd(x1, x5), b1 = _mm_sub_pd(x1, x5);
  const Vec a2 = _mm_add_pd(x2, x6), b2 = _mm_sub_pd(x2, x6);
  const Vec a3 = _mm_add_pd(x3, x7), b3 = _mm_sub_pd(x3, x7);
  const Vec c0 = _mm_add_pd(a0, a2), d0 = _mm_sub_pd(a0, a2);
  const Vec c1 = _mm_add_pd(a1, a3), d1 = _mm_sub_pd(a1, a3);
  const Vec rb2 = Rot<kInverse>(b2), rb3 = Rot<kInverse>(b3);
  const Vec e0 = _mm_add_pd(b0, rb2), f0 = _mm_sub_pd(b0, rb2);
  const Vec e1 = _mm_add_pd(b1, rb3), f1 = _mm_sub_pd(b1, rb3);
  const Vec rd1 = Rot<kInverse>(d1);
  const Vec we1 = Mul(e1, Twiddle<kInverse>(w + 1));
  const Vec wf1 = Mul(f1, Twiddle<kInverse>(w + 3));
  const Vec X[8] = {_mm_add_pd(c0, c1), _mm_add_pd(e0, we1), _mm_add_pd(d0, rd1),
                    _mm_add_pd(f0, wf1), _mm_sub_pd(c0, c1), _mm_sub_pd(e0, we1),
                    _mm_sub_pd(d0, rd1), _mm_sub_pd(f0, wf1)};
  Emit8<kInverse, false>(dst, src, scratch, X);
}

}  // namespace

void Forward4Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size4<false>(d, s, w, x);
}
void Inverse4Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size4<true>(d, s, w, x);
}
void Forward8Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix2<false>(d, s, w, x);
}
void Inverse8Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix2<true>(d, s, w, x);
}
void Forward8Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix4<false>(d, s, w, x);
}
void Inverse8Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix4<true>(d, s, w, x);
}
void Forward8Radix8(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix8<false>(d, s, w, x);
}
void Inverse8Radix8(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Size8Radix8<true>(d, s, w, x);
}
void Forward16Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  FourPointPlan<16, false, true>(d, s, w, x);
}
void Inverse16Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  FourPointPlan<16, true, true>(d, s, w, x);
}
void Forward16Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<16, false>(d, s, w, x);
}
void Inverse16Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<16, true>(d, s, w, x);
}
void Forward32Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<32, false>(d, s, w, x);
}
void Inverse32Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<32, true>(d, s, w, x);
}
void Forward32Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                          Complex128* x) {
  Radix4Then2Plan<32, false>(d, s, w, x);
}
void Inverse32Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                          Complex128* x) {
  Radix4Then2Plan<32, true>(d, s, w, x);
}
void Forward64Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<64, false>(d, s, w, x);
}
void Inverse64Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<64, true>(d, s, w, x);
}
void Forward64Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<64, false>(d, s, w, x);
}
void Inverse64Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<64, true>(d, s, w, x);
}
void Forward128Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<128, false>(d, s, w, x);
}
void Inverse128Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<128, true>(d, s, w, x);
}
void Forward128Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                           Complex128* x) {
  FourPointPlan<128, false, false>(d, s, w, x);
}
void Inverse128Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                           Complex128* x) {
  FourPointPlan<128, true, false>(d, s, w, x);
}
void Forward256Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<256, false>(d, s, w, x);
}
void Inverse256Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<256, true>(d, s, w, x);
}
void Forward256Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<256, false>(d, s, w, x);
}
void Inverse256Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<256, true>(d, s, w, x);
}
void Forward512Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<512, false>(d, s, w, x);
}
void Inverse512Radix2(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix2Plan<512, true>(d, s, w, x);
}
void Forward512Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                           Complex128* x) {
  Radix4Then2Plan<512, false>(d, s, w, x);
}
void Inverse512Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                           Complex128* x) {
  Radix4Then2Plan<512, true>(d, s, w, x);
}
void Forward1024Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<1024, false>(d, s, w, x);
}
void Inverse1024Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<1024, true>(d, s, w, x);
}
void Forward2048Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                            Complex128* x) {
  Radix4Then2Plan<2048, false>(d, s, w, x);
}
void Inverse2048Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                            Complex128* x) {
  Radix4Then2Plan<2048, true>(d, s, w, x);
}
void Forward4096Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<4096, false>(d, s, w, x);
}
void Inverse4096Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<4096, true>(d, s, w, x);
}
void Forward8192Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                            Complex128* x) {
  Radix4Then2Plan<8192, false>(d, s, w, x);
}
void Inverse8192Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                            Complex128* x) {
  Radix4Then2Plan<8192, true>(d, s, w, x);
}
void Forward16384Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<16384, false>(d, s, w, x);
}
void Inverse16384Radix4(Complex128* d, const Complex128* s, const Complex128* w, Complex128* x) {
  Radix4Plan<16384, true>(d, s, w, x);
}
void Forward32768Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                             Complex128* x, const std::int64_t* table) {
  Radix4Then2Plan<32768, false>(d, s, w, x, table);
}
void Inverse32768Radix4Then2(Complex128* d, const Complex128* s, const Complex128* w,
                             Complex128* x, const std::int64_t* table) {
  Radix4Then2Plan<32768, true>(d, s, w, x, table);
}

}  // namespace ravel::fft::asm_amd64::sse2_double
