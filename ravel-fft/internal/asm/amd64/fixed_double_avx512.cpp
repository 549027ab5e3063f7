// The AVX-512 bodies of the double-precision fixed-size kernels of 4 to 128
// points (fixed_avx512_bodies.h). Compiled with -mavx512f -mavx2 -mfma for
// the module and a second time against the portable intrinsics for the
// tests; every helper lives in the anonymous namespace. The bodies check
// nothing: fixed_avx512_kernels.cpp tests the lengths and the processor
// before it calls one.
//
// A vector holds four complex values (value j in the 64-bit lanes 2j and
// 2j + 1). Only AVX-512 Foundation operations on full vectors are used
// (besides 128- and 256-bit loads and inserts to build the strided twiddle
// vectors): sign flips are 64-bit integer exclusive ors, moves between
// values two-source permutes. Complex products are fused: the swapped value
// times the duplicated imaginary parts, then one fused
// multiply-alternating-add with the duplicated real parts (the inverse the
// mirrored form). The 4-point pair has no product; its inverse scale is a
// plain multiply, as are the other scales by 1/N.
//
// Sizes 4 to 64 hold the whole transform in vectors, so dst may be src and
// scratch is never touched. The 128-point pair parks the odd elements and
// the first 64-point result in its work buffer: dst, or scratch when dst
// begins at src's first element. Only sizes 16 and 32 read the caller's
// twiddle table; the others take their factors from the constant tables
// below (built at compile time from fixed_avx512_roots.h).
#include "ravel-fft/internal/asm/amd64/avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/fixed_avx512_bodies.h"
#include "ravel-fft/internal/asm/amd64/fixed_avx512_roots.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS {
namespace {

using fftypes::Complex128;
using avx512_roots::Root;
using avx512_roots::RootOf;

using VD = __m512d;
using VI = __m512i;

// ---------------------------------------------------------------------------
// Constant tables (plain aligned data; vectors are loaded from them).

constexpr std::uint64_t kSign = 0x8000000000000000u;

constexpr double quarter64 = 0x1p-2;
constexpr double eighth64 = 0x1p-3;
constexpr double sixteenth64 = 0x1p-4;
constexpr double thirtySecond64 = 0x1p-5;
constexpr double sixtyFourth64 = 0x1p-6;
constexpr double oneTwentyEighth64 = 0x1p-7;

// Plain aggregates (no library templates run inside the bodies), each
// aligned to its vector.
struct Mask {
  alignas(64) std::uint64_t v[8];
};
struct Doubles8 {
  alignas(64) double v[8];
};
struct Index64 {
  alignas(64) std::int64_t v[8];
};

// SignMask(lanes...): the sign bit in the listed 64-bit lanes.
template <class... L>
constexpr Mask SignMask(L... lanes) {
  Mask m{};
  ((m.v[static_cast<std::size_t>(lanes)] = kSign), ...);
  return m;
}

// negodd flips every imaginary part, negeven every real part.
constexpr Mask negodd = SignMask(1, 3, 5, 7);
constexpr Mask negeven = SignMask(0, 2, 4, 6);
// 4 points: zneg4L13 negates values 1 and 3; zsign4F the imaginary part of
// value 1, all of value 2 and the real part of value 3; zsign4I the real
// part of value 1, all of value 2 and the imaginary part of value 3.
constexpr Mask zneg4L13 = SignMask(2, 3, 6, 7);
constexpr Mask zsign4F = SignMask(3, 4, 5, 6);
constexpr Mask zsign4I = SignMask(2, 4, 5, 7);
// 8 points: the imaginary (zneg37) or real (zneg26) parts of values 1 and 3.
constexpr Mask zneg37 = SignMask(3, 7);
constexpr Mask zneg26 = SignMask(2, 6);

// Value moves (64-bit lane indices; 8 to 15 pick from the second source).
constexpr Index64 kSpread01 = {{0, 1, 0, 1, 2, 3, 2, 3}};   // x0 x0 x1 x1
constexpr Index64 kSpread23 = {{4, 5, 4, 5, 6, 7, 6, 7}};   // x2 x2 x3 x3
constexpr Index64 kRepeat01 = {{0, 1, 2, 3, 0, 1, 2, 3}};   // a0 a1 a0 a1
constexpr Index64 kRepeat23S = {{4, 5, 7, 6, 4, 5, 7, 6}};  // a2 ~a3 a2 ~a3
constexpr Index64 zidxP8r8 = {{0, 1, 8, 9, 2, 3, 10, 11}};
constexpr Index64 zidxQ8r8 = {{4, 5, 13, 12, 6, 7, 15, 14}};
constexpr Index64 kBlocksLo = {{0, 1, 8, 9, 2, 3, 10, 11}};
constexpr Index64 kBlocksHi = {{4, 5, 12, 13, 6, 7, 14, 15}};
constexpr Index64 kHalvesLo = {{0, 1, 2, 3, 8, 9, 10, 11}};
constexpr Index64 kHalvesHi = {{4, 5, 6, 7, 12, 13, 14, 15}};
constexpr Index64 kEvenValues = {{0, 1, 4, 5, 8, 9, 12, 13}};
constexpr Index64 kOddValues = {{2, 3, 6, 7, 10, 11, 14, 15}};

// A factor vector: the real part of each value's factor in both lanes of
// the value, and the imaginary part likewise.
struct Factor {
  Doubles8 re, im;
};
// FactorOf(root(j), scale): value j's factor times a real scale (exact for
// the powers of two used here).
template <class F>
constexpr Factor FactorOf(F root, double scale) {
  Factor f{};
  for (std::size_t j = 0; j < 4; ++j) {
    const Root w = root(j);
    f.re.v[2 * j] = f.re.v[2 * j + 1] = w.re * scale;
    f.im.v[2 * j] = f.im.v[2 * j + 1] = w.im * scale;
  }
  return f;
}

// 8 points: ztwA8 holds (Re w, Re w), ztwB8 (-Im w, Im w) for w = W8^k in
// value k; ztwA8i, ztwB8i the same times 1/8.
constexpr Doubles8 Radix8Tw(bool imag, double scale) {
  Doubles8 t{};
  for (std::size_t k = 0; k < 4; ++k) {
    const Root w = RootOf(8, k);
    t.v[2 * k] = (imag ? -w.im : w.re) * scale;
    t.v[2 * k + 1] = (imag ? w.im : w.re) * scale;
  }
  return t;
}
constexpr Doubles8 ztwA8 = Radix8Tw(false, 1.0);
constexpr Doubles8 ztwB8 = Radix8Tw(true, 1.0);
constexpr Doubles8 ztwA8i = Radix8Tw(false, eighth64);
constexpr Doubles8 ztwB8i = Radix8Tw(true, eighth64);

// The 64-point stages (also the two 64-point halves of 128 points).
// s2c[c][b]: W64^(4 b c) in every value (c, b = 1..3; row and column 0
// unused). s3b[b][a]: value j holds W64^(a (4 b + j)) (b = 0..3, a = 1..3;
// column 0 unused), times 1/64 or 1/128 in the inverse copies.
struct Stage2Table {
  Factor f[4][4];  // [c][b]
};
struct Stage3Table {
  Factor f[4][4];  // [b][a]
};
constexpr Stage2Table Stage2() {
  Stage2Table t{};
  for (std::size_t c = 1; c < 4; ++c) {
    for (std::size_t b = 1; b < 4; ++b) {
      t.f[c][b] = FactorOf([=](std::size_t) { return RootOf(64, 4 * b * c); }, 1.0);
    }
  }
  return t;
}
constexpr Stage3Table Stage3(double scale) {
  Stage3Table t{};
  for (std::size_t b = 0; b < 4; ++b) {
    for (std::size_t a = 1; a < 4; ++a) {
      t.f[b][a] = FactorOf([=](std::size_t j) { return RootOf(64, a * (4 * b + j)); }, scale);
    }
  }
  return t;
}
constexpr Stage2Table s2c = Stage2();
constexpr Stage3Table s3b = Stage3(1.0);
constexpr Stage3Table s3b_inv = Stage3(sixtyFourth64);
constexpr Stage3Table p128_s3b_inv = Stage3(oneTwentyEighth64);
// p128_s4k[kk]: value j holds W128^(4 kk + j) (the 128-point combine).
struct Stage4Table {
  Factor f[16];
};
constexpr Stage4Table Stage4() {
  Stage4Table t{};
  for (std::size_t kk = 0; kk < 16; ++kk) {
    t.f[kk] = FactorOf([=](std::size_t j) { return RootOf(128, 4 * kk + j); }, 1.0);
  }
  return t;
}
constexpr Stage4Table p128_s4k = Stage4();

// ---------------------------------------------------------------------------
// Vector helpers. Every helper and stage below is RAVEL_FFT_AVX512_INLINE
// and every loop, of fixed count, RAVEL_FFT_AVX512_UNROLL
// (avx512_intrinsics.h): in the module build each body is one straight-line
// routine whose vectors never pass through memory between helpers.

RAVEL_FFT_AVX512_INLINE VD Load(const Complex128* p) {
  return _mm512_loadu_pd(reinterpret_cast<const double*>(p));
}
RAVEL_FFT_AVX512_INLINE void Store(Complex128* p, VD v) {
  _mm512_storeu_pd(reinterpret_cast<double*>(p), v);
}
RAVEL_FFT_AVX512_INLINE VD Table(const Doubles8& t) { return _mm512_load_pd(t.v); }
RAVEL_FFT_AVX512_INLINE VI Index(const void* t) { return _mm512_load_si512(t); }

RAVEL_FFT_AVX512_INLINE VD Xor(VD a, const Mask& m) {
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), Index(m.v)));
}
RAVEL_FFT_AVX512_INLINE VD Pick(const Index64& idx, VD a) {
  return _mm512_permutexvar_pd(Index(idx.v), a);
}
RAVEL_FFT_AVX512_INLINE VD Pick2(VD a, const Index64& idx, VD b) {
  return _mm512_permutex2var_pd(a, Index(idx.v), b);
}
RAVEL_FFT_AVX512_INLINE VD LowHalves(VD a, VD b) {
  return _mm512_insertf64x4(a, _mm512_castpd512_pd256(b), 1);
}
RAVEL_FFT_AVX512_INLINE VD HighHalves(VD a, VD b) {
  return _mm512_insertf64x4(b, _mm512_extractf64x4_pd(a, 1), 0);
}

// Swap: real and imaginary parts exchanged in every value.
RAVEL_FFT_AVX512_INLINE VD Swap(VD x) { return _mm512_permute_pd(x, 0x55); }
RAVEL_FFT_AVX512_INLINE VD Scale(VD v, double f) { return _mm512_mul_pd(v, _mm512_set1_pd(f)); }

// Mul<kInverse>(x, wr, wi): x times w (forward) or conj(w) (inverse), w
// given as its duplicated real and imaginary parts.
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE VD Mul(VD x, VD wr, VD wi) {
  const VD t = _mm512_mul_pd(Swap(x), wi);  // (xi wi, xr wi)
  if constexpr (kInverse) {
    return _mm512_fmsubadd_pd(x, wr, t);  // (xr wr + xi wi, xi wr - xr wi)
  } else {
    return _mm512_fmaddsub_pd(x, wr, t);  // (xr wr - xi wi, xi wr + xr wi)
  }
}
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE VD Mul(VD x, const Factor& f) {
  return Mul<kInverse>(x, Table(f.re), Table(f.im));
}
// MulBy<kInverse>(x, w): the same with w as plain interleaved values.
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE VD MulBy(VD x, VD w) {
  return Mul<kInverse>(x, _mm512_movedup_pd(w), _mm512_permute_pd(w, 0xFF));
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE VD RotateMinusI(VD x) {
  return Xor(Swap(x), kInverse ? negeven : negodd);
}

// Butterfly4<kInverse>(u0, u1, u2, u3), in place, value by value:
// (s0 + s1, d0 + d1, s0 - s1, d0 - d1) with s0 = u0 + u2, d0 = u0 - u2,
// s1 = u1 + u3, d1 = -i (u1 - u3) (+i in the inverse).
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Butterfly4(VD& u0, VD& u1, VD& u2, VD& u3) {
  const VD s0 = _mm512_add_pd(u0, u2);
  const VD d0 = _mm512_sub_pd(u0, u2);
  const VD s1 = _mm512_add_pd(u1, u3);
  const VD d1 = RotateMinusI<kInverse>(_mm512_sub_pd(u1, u3));
  u0 = _mm512_add_pd(s0, s1);
  u1 = _mm512_add_pd(d0, d1);
  u2 = _mm512_sub_pd(s0, s1);
  u3 = _mm512_sub_pd(d0, d1);
}

// Transpose4(a0..a3): the 4x4 matrix (vector, value) transposed.
RAVEL_FFT_AVX512_INLINE void Transpose4(VD& a0, VD& a1, VD& a2, VD& a3) {
  const VD t0 = Pick2(a0, kBlocksLo, a1);
  const VD t1 = Pick2(a0, kBlocksHi, a1);
  const VD t2 = Pick2(a2, kBlocksLo, a3);
  const VD t3 = Pick2(a2, kBlocksHi, a3);
  a0 = Pick2(t0, kHalvesLo, t2);
  a1 = Pick2(t0, kHalvesHi, t2);
  a2 = Pick2(t1, kHalvesLo, t3);
  a3 = Pick2(t1, kHalvesHi, t3);
}

// ---------------------------------------------------------------------------
// 4 points: one radix-4 butterfly across the values of one vector.

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size4(Complex128* dst, const Complex128* src) {
  const VD v = Load(src);
  // (a0, a1, a2, a3) = (x0 + x2, x0 - x2, x1 + x3, x1 - x3).
  const VD a = _mm512_add_pd(Pick(kSpread01, v), Xor(Pick(kSpread23, v), zneg4L13));
  const VD q = Xor(Pick(kRepeat23S, a), kInverse ? zsign4I : zsign4F);
  const VD x = _mm512_add_pd(Pick(kRepeat01, a), q);
  Store(dst, kInverse ? Scale(x, quarter64) : x);
}

// ---------------------------------------------------------------------------
// 8 points: even and odd 4-point transforms in two vectors, then the W8
// combine.

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size8(Complex128* dst, const Complex128* src) {
  const VD a = Load(src);
  const VD b = Load(src + 4);
  const VD s = _mm512_add_pd(a, b);
  const VD d = _mm512_sub_pd(a, b);
  const VD p = Pick2(s, zidxP8r8, d);
  const VD q = Xor(Pick2(s, zidxQ8r8, d), kInverse ? zneg26 : zneg37);
  const VD sum = _mm512_add_pd(p, q);   // E0 E1 O0 O1
  const VD diff = _mm512_sub_pd(p, q);  // E2 E3 O2 O3
  VD e = LowHalves(sum, diff);
  const VD o = HighHalves(sum, diff);
  VD t;
  if constexpr (kInverse) {
    e = Scale(e, eighth64);
    t = _mm512_fmsub_pd(o, Table(ztwA8i), _mm512_mul_pd(Swap(o), Table(ztwB8i)));
  } else {
    t = _mm512_fmadd_pd(o, Table(ztwA8), _mm512_mul_pd(Swap(o), Table(ztwB8)));
  }
  Store(dst, _mm512_add_pd(e, t));
  Store(dst + 4, _mm512_sub_pd(e, t));
}

// ---------------------------------------------------------------------------
// 16 and 32 points, from the caller's table.

// Strided(w, s): the values w[0], w[s], w[2 s], w[3 s].
RAVEL_FFT_AVX512_INLINE VD Strided(const Complex128* w, std::size_t s) {
  const auto at = [w](std::size_t k) { return reinterpret_cast<const double*>(w + k); };
  const __m256d lo = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(at(0))),
                                          _mm_loadu_pd(at(s)), 1);
  const __m256d hi = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(at(2 * s))),
                                          _mm_loadu_pd(at(3 * s)), 1);
  return _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
}

// The three factor vectors of a 16-point transform: W16^(p u) in value u of
// vector p = 1..3, read from the caller's table at stride p s.
struct Factors16 {
  VD re[3], im[3];
};
RAVEL_FFT_AVX512_INLINE Factors16 LoadFactors16(const Complex128* twiddle, std::size_t s) {
  Factors16 f;
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t p = 1; p <= 3; ++p) {
    const VD w = Strided(twiddle, p * s);
    f.re[p - 1] = _mm512_movedup_pd(w);
    f.im[p - 1] = _mm512_permute_pd(w, 0xFF);
  }
  return f;
}

// Transform16: the 16-point transform of x[p + 4 q] = value p of v[q];
// afterwards value u of v[k] holds X[u + 4 k].
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Transform16(VD (&v)[4], const Factors16& f) {
  Butterfly4<kInverse>(v[0], v[1], v[2], v[3]);
  Transpose4(v[0], v[1], v[2], v[3]);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t p = 1; p <= 3; ++p) v[p] = Mul<kInverse>(v[p], f.re[p - 1], f.im[p - 1]);
  Butterfly4<kInverse>(v[0], v[1], v[2], v[3]);
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size16(Complex128* dst, const Complex128* src,
                                    const Complex128* twiddle) {
  const Factors16 f = LoadFactors16(twiddle, 1);
  VD v[4];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t q = 0; q < 4; ++q) v[q] = Load(src + 4 * q);
  Transform16<kInverse>(v, f);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t k = 0; k < 4; ++k) {
    Store(dst + 4 * k, kInverse ? Scale(v[k], sixteenth64) : v[k]);
  }
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size32(Complex128* dst, const Complex128* src,
                                    const Complex128* twiddle) {
  const Factors16 f = LoadFactors16(twiddle, 2);
  VD e[4], o[4];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t i = 0; i < 4; ++i) {
    const VD lo = Load(src + 8 * i);
    const VD hi = Load(src + 8 * i + 4);
    e[i] = Pick2(lo, kEvenValues, hi);
    o[i] = Pick2(lo, kOddValues, hi);
  }
  Transform16<kInverse>(e, f);
  Transform16<kInverse>(o, f);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t b = 0; b < 4; ++b) {
    const VD t = MulBy<kInverse>(o[b], Load(twiddle + 4 * b));
    VD lo = _mm512_add_pd(e[b], t);
    VD hi = _mm512_sub_pd(e[b], t);
    if constexpr (kInverse) {
      lo = Scale(lo, thirtySecond64);
      hi = Scale(hi, thirtySecond64);
    }
    Store(dst + 4 * b, lo);
    Store(dst + 16 + 4 * b, hi);
  }
}

// ---------------------------------------------------------------------------
// 64 points: three radix-4 stages in sixteen vectors (128 points: two of
// them and a radix-2 combine).

// Transform64: v[r] holds x[4 r .. 4 r + 3] on entry and X[4 r .. 4 r + 3]
// on return; the inverse takes 1/N from stage3 (its factors) and from
// scale (the untwiddled vectors).
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Transform64(VD (&v)[16], const Stage3Table& stage3, double scale) {
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t g = 0; g < 4; ++g) Butterfly4<kInverse>(v[g], v[g + 4], v[g + 8], v[g + 12]);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t c = 1; c < 4; ++c) {
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t b = 1; b < 4; ++b) v[4 * c + b] = Mul<kInverse>(v[4 * c + b], s2c.f[c][b]);
  }
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t c = 0; c < 4; ++c) {
    Butterfly4<kInverse>(v[4 * c], v[4 * c + 1], v[4 * c + 2], v[4 * c + 3]);
  }
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t k = 0; k < 4; ++k) Transpose4(v[k], v[4 + k], v[8 + k], v[12 + k]);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t b = 0; b < 4; ++b) {
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t a = 1; a < 4; ++a) v[4 * a + b] = Mul<kInverse>(v[4 * a + b], stage3.f[b][a]);
  }
  if constexpr (kInverse) {
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t b = 0; b < 4; ++b) v[b] = Scale(v[b], scale);
  }
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t b = 0; b < 4; ++b) {
    Butterfly4<kInverse>(v[b], v[4 + b], v[8 + b], v[12 + b]);
  }
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size64(Complex128* dst, const Complex128* src) {
  VD v[16];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t r = 0; r < 16; ++r) v[r] = Load(src + 4 * r);
  Transform64<kInverse>(v, kInverse ? s3b_inv : s3b, sixtyFourth64);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t r = 0; r < 16; ++r) Store(dst + 4 * r, v[r]);
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size128(Complex128* dst, const Complex128* src, Complex128* scratch) {
  Complex128* const work = dst == src ? scratch : dst;
  const Stage3Table& stage3 = kInverse ? p128_s3b_inv : s3b;
  VD v[16];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t r = 0; r < 16; ++r) {
    const VD lo = Load(src + 8 * r);
    const VD hi = Load(src + 8 * r + 4);
    v[r] = Pick2(lo, kEvenValues, hi);
    Store(work + 4 * r, Pick2(lo, kOddValues, hi));
  }
  Transform64<kInverse>(v, stage3, oneTwentyEighth64);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t r = 0; r < 16; ++r) Store(work + 64 + 4 * r, v[r]);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t r = 0; r < 16; ++r) v[r] = Load(work + 4 * r);
  Transform64<kInverse>(v, stage3, oneTwentyEighth64);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t kk = 0; kk < 16; ++kk) {
    const VD e = Load(work + 64 + 4 * kk);
    const VD t = Mul<kInverse>(v[kk], p128_s4k.f[kk]);
    Store(dst + 4 * kk, _mm512_add_pd(e, t));
    Store(dst + 64 + 4 * kk, _mm512_sub_pd(e, t));
  }
}

}  // namespace

void Forward4Complex128(Complex128* d, const Complex128* s, const Complex128*, Complex128*) {
  Size4<false>(d, s);
}
void Inverse4Complex128(Complex128* d, const Complex128* s, const Complex128*, Complex128*) {
  Size4<true>(d, s);
}
void Forward8Complex128(Complex128* d, const Complex128* s, const Complex128*, Complex128*) {
  Size8<false>(d, s);
}
void Inverse8Complex128(Complex128* d, const Complex128* s, const Complex128*, Complex128*) {
  Size8<true>(d, s);
}
void Forward16Complex128(Complex128* d, const Complex128* s, const Complex128* w, Complex128*) {
  Size16<false>(d, s, w);
}
void Inverse16Complex128(Complex128* d, const Complex128* s, const Complex128* w, Complex128*) {
  Size16<true>(d, s, w);
}
void Forward32Complex128(Complex128* d, const Complex128* s, const Complex128* w, Complex128*) {
  Size32<false>(d, s, w);
}
void Inverse32Complex128(Complex128* d, const Complex128* s, const Complex128* w, Complex128*) {
  Size32<true>(d, s, w);
}
void Forward64Complex128(Complex128* d, const Complex128* s, const Complex128*, Complex128*) {
  Size64<false>(d, s);
}
void Inverse64Complex128(Complex128* d, const Complex128* s, const Complex128*, Complex128*) {
  Size64<true>(d, s);
}
void Forward128Complex128(Complex128* d, const Complex128* s, const Complex128*, Complex128* x) {
  Size128<false>(d, s, x);
}
void Inverse128Complex128(Complex128* d, const Complex128* s, const Complex128*, Complex128* x) {
  Size128<true>(d, s, x);
}

}  // namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS
