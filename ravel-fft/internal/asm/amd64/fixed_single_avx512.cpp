// The AVX-512 bodies of the single-precision fixed-size kernels of 8 to 256
// points (fixed_avx512_bodies.h). Compiled with -mavx512f -mavx2 -mfma for
// the module and a second time against the portable intrinsics for the
// tests; every helper lives in the anonymous namespace. The bodies check
// nothing: fixed_avx512_kernels.cpp tests the lengths and the processor
// before it calls one.
//
// A vector holds eight complex values (sixteen float lanes, value j in lanes
// 2j and 2j + 1). Only AVX-512 Foundation operations on full vectors are
// used: sign flips are integer exclusive ors, cross-lane moves two-source
// permutes, 256-bit inserts and extracts. Every complex product is fused:
// the swapped value times the duplicated imaginary parts, then one fused
// multiply-alternating-add with the duplicated real parts (the inverse the
// mirrored form, which multiplies by the conjugate). Loads and stores of user
// arrays are unaligned; the constant tables are aligned and built at compile
// time from the double-precision roots (fixed_avx512_roots.h) rounded to
// float.
//
// The sizes up to 128 read all of src into vectors before their first
// store, so dst may be src and scratch is never touched; the 256-point pair
// works in dst, or in scratch when dst begins at src's first element.
#include "ravel-fft/internal/asm/amd64/avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/fixed_avx512_bodies.h"
#include "ravel-fft/internal/asm/amd64/fixed_avx512_roots.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS {
namespace {

using fftypes::Complex64;
using avx512_roots::RootOf;

using V = __m512;
using VD = __m512d;
using VI = __m512i;

// ---------------------------------------------------------------------------
// Constant tables (plain aligned data; vectors are loaded from them).

constexpr std::uint32_t kSign = 0x80000000u;

constexpr float eighth32 = 0x1p-3f;
constexpr float sixteenth32 = 0x1p-4f;
constexpr float thirtySecond32 = 0x1p-5f;
constexpr float sixtyFourth32 = 0x1p-6f;
constexpr float oneTwentyEighth32 = 0x1p-7f;
constexpr float twoFiftySixth32 = 0x1p-8f;

// Plain aggregates (no library templates run inside the bodies), each
// aligned to its vector.
struct Mask {
  alignas(64) std::uint32_t v[16];
};
struct Floats16 {
  alignas(64) float v[16];
};
struct Index32 {
  alignas(64) std::int32_t v[16];
};
struct Index64 {
  alignas(64) std::int64_t v[8];
};

// SignMask(f): the sign bit in each float lane i with f(i).
template <class F>
constexpr Mask SignMask(F f) {
  Mask m{};
  for (std::size_t i = 0; i < 16; ++i) m.v[i] = f(i) ? kSign : 0u;
  return m;
}

// maskNegHiPS / negImagPS512x32 flip every imaginary part, maskNegLoPS every
// real part; negAll every lane, negHalf the lanes of values 4 to 7.
constexpr Mask negImagPS512x32 = SignMask([](std::size_t i) { return i % 2 == 1; });
constexpr Mask maskNegLoPS = SignMask([](std::size_t i) { return i % 2 == 0; });
constexpr Mask negAll = SignMask([](std::size_t) { return true; });
constexpr Mask negHalf = SignMask([](std::size_t i) { return i >= 8; });

// DupParts(k -> root): the real parts of eight roots, each written twice,
// or their imaginary parts.
template <class F>
constexpr Floats16 DupParts(F root, bool imag) {
  Floats16 t{};
  for (std::size_t k = 0; k < 8; ++k) {
    const avx512_roots::Root w = root(k);
    t.v[2 * k] = t.v[2 * k + 1] = static_cast<float>(imag ? w.im : w.re);
  }
  return t;
}

// The 16-point factors: W16^k (k = 0..7), W16^(2 (k mod 4)), W16^(4 (k mod 2)).
constexpr auto w1 = [](std::size_t k) { return RootOf(16, k); };
constexpr auto w2 = [](std::size_t k) { return RootOf(16, 2 * (k % 4)); };
constexpr auto w3 = [](std::size_t k) { return RootOf(16, 4 * (k % 2)); };
constexpr Floats16 avx512c64s16_w1_re = DupParts(w1, false);
constexpr Floats16 avx512c64s16_w1_im = DupParts(w1, true);
constexpr Floats16 avx512c64s16_w2_re = DupParts(w2, false);
constexpr Floats16 avx512c64s16_w2_im = DupParts(w2, true);
constexpr Floats16 avx512c64s16_w3_re = DupParts(w3, false);
constexpr Floats16 avx512c64s16_w3_im = DupParts(w3, true);
constexpr Index64 avx512c64s16_pe = {{0, 2, 4, 6, 8, 10, 12, 14}};
constexpr Index64 avx512c64s16_po = {{1, 3, 5, 7, 9, 11, 13, 15}};

// The 8-point lane selections from (v, -v): index i < 16 is lane i of v,
// i >= 16 lane i - 16 of -v. F forward (rotations by -i), I inverse (+i).
struct Radix8Tables {
  Index32 a1, b1, a2, b2, t3;
};
constexpr Radix8Tables kRadix8Forward = {
    /*permF1A*/ {{0, 1, 0, 1, 4, 5, 5, 12, 2, 3, 2, 3, 6, 7, 7, 14}},
    /*permF1B*/ {{8, 9, 24, 25, 12, 13, 29, 20, 10, 11, 26, 27, 14, 15, 31, 22}},
    /*permF2A*/ {{0, 1, 2, 3, 0, 1, 2, 3, 8, 9, 10, 11, 9, 12, 11, 14}},
    /*permF2B*/ {{4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 29, 24, 31, 26}},
    /*permF3T*/ {{0, 0, 11, 26, 0, 0, 15, 30, 0, 0, 27, 10, 0, 0, 31, 14}},
};
constexpr Radix8Tables kRadix8Inverse = {
    /*permI1A*/ {{0, 1, 0, 1, 4, 5, 13, 4, 2, 3, 2, 3, 6, 7, 15, 6}},
    /*permI1B*/ {{8, 9, 24, 25, 12, 13, 21, 28, 10, 11, 26, 27, 14, 15, 23, 30}},
    /*permI2A*/ {{0, 1, 2, 3, 0, 1, 2, 3, 8, 9, 10, 11, 13, 8, 15, 10}},
    /*permI2B*/ {{4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 25, 28, 27, 30}},
    /*permI3T*/ {{0, 0, 27, 10, 0, 0, 31, 14, 0, 0, 11, 26, 0, 0, 15, 30}},
};

// coefF: 1 and sqrt(2)/2 (the real part of W8) for values 0, 2, 4, 6 and 1,
// 3, 5, 7; coefI the same divided by 8 (exact).
constexpr Floats16 Coef(float scale) {
  Floats16 t{};
  const float h = static_cast<float>(RootOf(8, 1).re);
  for (std::size_t k = 0; k < 8; ++k) t.v[2 * k] = t.v[2 * k + 1] = (k % 2 == 0 ? 1.0f : h) * scale;
  return t;
}
constexpr Floats16 coefF = Coef(1.0f);
constexpr Floats16 coefI = Coef(0.125f);

// The 32-point de-interleave and the 64-point transpose indices (64-bit
// elements; 8 to 15 pick from the second source).
constexpr Index64 deintEvenQ512x32 = {{0, 2, 4, 6, 0, 2, 4, 6}};
constexpr Index64 deintOddQ512x32 = {{1, 3, 5, 7, 1, 3, 5, 7}};
constexpr Index64 avx512F32Size64TransIdx[2] = {{{0, 1, 8, 9, 4, 5, 12, 13}},
                                                {{2, 3, 10, 11, 6, 7, 14, 15}}};
// Element-pair (128-bit block) moves between two vectors: blocks 0, 1 of a
// and b interleaved, blocks 2, 3 interleaved; the low halves of a and b, the
// high halves; the even blocks, the odd blocks.
constexpr Index64 kBlocksLo = {{0, 1, 8, 9, 2, 3, 10, 11}};
constexpr Index64 kBlocksHi = {{4, 5, 12, 13, 6, 7, 14, 15}};
constexpr Index64 kHalvesLo = {{0, 1, 2, 3, 8, 9, 10, 11}};
constexpr Index64 kHalvesHi = {{4, 5, 6, 7, 12, 13, 14, 15}};
constexpr Index64 kBlocksEven = {{0, 1, 4, 5, 8, 9, 12, 13}};
constexpr Index64 kBlocksOdd = {{2, 3, 6, 7, 10, 11, 14, 15}};

// avx512F32Size64CrossTw: row k1 - 1 (k1 = 1..7) holds the real parts of
// W64^(k1 c), c = 0..7, each written twice, then the imaginary parts.
struct CrossRow {
  Floats16 re, im;
};
struct CrossTable {
  CrossRow rows[7];
};
constexpr CrossTable CrossTw() {
  CrossTable t{};
  for (std::size_t k1 = 1; k1 <= 7; ++k1) {
    const auto root = [k1](std::size_t c) { return RootOf(64, k1 * c); };
    t.rows[k1 - 1] = {DupParts(root, false), DupParts(root, true)};
  }
  return t;
}
constexpr CrossTable avx512F32Size64CrossTw = CrossTw();


// The radix-8-then-2 factor tables, plain interleaved values:
// avx512f32Radix8W4 = 1, 1, 1, -i twice (the -i exactly (0, -1)),
// avx512f32Radix8W8 = 1, 1, 1, 1, W8^0..W8^3, and W16..W128 hold W_s^k for
// k = 0 .. s/2 - 1.
template <std::size_t K>
struct Values {
  alignas(64) float v[2 * K];
};
template <std::size_t K, class F>
constexpr Values<K> ValuesOf(F root) {
  Values<K> t{};
  for (std::size_t k = 0; k < K; ++k) {
    const avx512_roots::Root w = root(k);
    t.v[2 * k] = static_cast<float>(w.re);
    t.v[2 * k + 1] = static_cast<float>(w.im);
  }
  return t;
}
constexpr avx512_roots::Root kOne = {1.0, 0.0};
constexpr avx512_roots::Root kMinusI = {0.0, -1.0};
constexpr Values<8> avx512f32Radix8W4 =
    ValuesOf<8>([](std::size_t k) { return k % 4 == 3 ? kMinusI : kOne; });
constexpr Values<8> avx512f32Radix8W8 =
    ValuesOf<8>([](std::size_t k) { return k < 4 ? kOne : RootOf(8, k - 4); });
constexpr Values<8> avx512f32Radix8W16 = ValuesOf<8>([](std::size_t k) { return RootOf(16, k); });
constexpr Values<16> avx512f32Radix8W32 =
    ValuesOf<16>([](std::size_t k) { return RootOf(32, k); });
constexpr Values<32> avx512f32Radix8W64 =
    ValuesOf<32>([](std::size_t k) { return RootOf(64, k); });
constexpr Values<64> avx512f32Radix8W128 =
    ValuesOf<64>([](std::size_t k) { return RootOf(128, k); });
// Value moves inside a vector: neighbours exchanged, pairs exchanged,
// 256-bit halves exchanged.
constexpr Index64 kExchange2 = {{1, 0, 3, 2, 5, 4, 7, 6}};
constexpr Index64 kExchange4 = {{2, 3, 0, 1, 6, 7, 4, 5}};
constexpr Index64 kExchange8 = {{4, 5, 6, 7, 0, 1, 2, 3}};

// ---------------------------------------------------------------------------
// Vector helpers. Every helper and stage below is RAVEL_FFT_AVX512_INLINE
// and every loop, of fixed count, RAVEL_FFT_AVX512_UNROLL
// (avx512_intrinsics.h): in the module build each body is one straight-line
// routine whose vectors never pass through memory between helpers.

RAVEL_FFT_AVX512_INLINE V Load(const Complex64* p) {
  return _mm512_loadu_ps(reinterpret_cast<const float*>(p));
}
RAVEL_FFT_AVX512_INLINE void Store(Complex64* p, V v) {
  _mm512_storeu_ps(reinterpret_cast<float*>(p), v);
}
RAVEL_FFT_AVX512_INLINE V Table(const Floats16& t) { return _mm512_load_ps(t.v); }
RAVEL_FFT_AVX512_INLINE VI Index(const void* t) { return _mm512_load_si512(t); }

RAVEL_FFT_AVX512_INLINE V Xor(V a, const Mask& m) {
  return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a), Index(m.v)));
}
// Pick2(a, idx, b): a two-source permute of 64-bit elements (whole values).
RAVEL_FFT_AVX512_INLINE V Pick2(V a, const Index64& idx, V b) {
  return _mm512_castpd_ps(
      _mm512_permutex2var_pd(_mm512_castps_pd(a), Index(idx.v), _mm512_castps_pd(b)));
}
// Pick(idx, a): a one-source permute of whole values.
RAVEL_FFT_AVX512_INLINE V Pick(const Index64& idx, V a) {
  return _mm512_castpd_ps(_mm512_permutexvar_pd(Index(idx.v), _mm512_castps_pd(a)));
}
// MaskPick(src, k, idx, a): Pick into the values of src whose bit of k is set.
RAVEL_FFT_AVX512_INLINE V MaskPick(V src, __mmask8 k, const Index64& idx, V a) {
  return _mm512_castpd_ps(
      _mm512_mask_permutexvar_pd(_mm512_castps_pd(src), k, Index(idx.v), _mm512_castps_pd(a)));
}
// LowHalves(a, b) = [a0..a3, b0..b3]; HighHalves(a, b) = [a4..a7, b4..b7].
RAVEL_FFT_AVX512_INLINE V LowHalves(V a, V b) {
  return _mm512_castpd_ps(
      _mm512_insertf64x4(_mm512_castps_pd(a), _mm512_castpd512_pd256(_mm512_castps_pd(b)), 1));
}
RAVEL_FFT_AVX512_INLINE V HighHalves(V a, V b) {
  return _mm512_castpd_ps(
      _mm512_insertf64x4(_mm512_castps_pd(b), _mm512_extractf64x4_pd(_mm512_castps_pd(a), 1), 0));
}

// Swap: real and imaginary parts exchanged in every value.
RAVEL_FFT_AVX512_INLINE V Swap(V x) { return _mm512_permute_ps(x, 0xB1); }

// Mul<kInverse>(x, wr, wi): x times w (forward) or conj(w) (inverse), w
// given as its duplicated real and imaginary parts: t = swap(x) wi, then
// x wr -+ t in one fused step.
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE V Mul(V x, V wr, V wi) {
  const V t = _mm512_mul_ps(Swap(x), wi);  // (xi wi, xr wi)
  if constexpr (kInverse) {
    return _mm512_fmsubadd_ps(x, wr, t);  // (xr wr + xi wi, xi wr - xr wi)
  } else {
    return _mm512_fmaddsub_ps(x, wr, t);  // (xr wr - xi wi, xi wr + xr wi)
  }
}
// MulBy<kInverse>(x, w): the same with w as plain interleaved values.
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE V MulBy(V x, V w) {
  return Mul<kInverse>(x, _mm512_moveldup_ps(w), _mm512_movehdup_ps(w));
}

// RotateMinusI<kInverse>(x): x times -i, (xi, -xr); the inverse rotates by
// +i, (-xi, xr).
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE V RotateMinusI(V x) {
  return Xor(Swap(x), kInverse ? maskNegLoPS : negImagPS512x32);
}

// Butterfly4<kInverse>(a0, a1, a2, a3): the radix-4 butterfly in place,
// lane by lane: (s0 + s1, d0 + d1, s0 - s1, d0 - d1) with s0 = a0 + a2,
// d0 = a0 - a2, s1 = a1 + a3, d1 = -i (a1 - a3) (+i in the inverse).
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Butterfly4(V& a0, V& a1, V& a2, V& a3) {
  const V s0 = _mm512_add_ps(a0, a2);
  const V d0 = _mm512_sub_ps(a0, a2);
  const V s1 = _mm512_add_ps(a1, a3);
  const V d1 = RotateMinusI<kInverse>(_mm512_sub_ps(a1, a3));
  a0 = _mm512_add_ps(s0, s1);
  a1 = _mm512_add_ps(d0, d1);
  a2 = _mm512_sub_ps(s0, s1);
  a3 = _mm512_sub_ps(d0, d1);
}

// Scale(v, f): v times the real factor f (a plain product).
RAVEL_FFT_AVX512_INLINE V Scale(V v, float f) { return _mm512_mul_ps(v, _mm512_set1_ps(f)); }

// ---------------------------------------------------------------------------
// 8 points: one vector, three levels of lane selections from (v, -v).

// PickAdd(v, a, b): the selection a from (v, -v) plus the selection b.
RAVEL_FFT_AVX512_INLINE V PickAdd(V v, const Index32& a, const Index32& b) {
  const V n = Xor(v, negAll);
  return _mm512_add_ps(_mm512_permutex2var_ps(v, Index(a.v), n),
                       _mm512_permutex2var_ps(v, Index(b.v), n));
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size8(Complex64* dst, const Complex64* src) {
  const Radix8Tables& t = kInverse ? kRadix8Inverse : kRadix8Forward;
  const V c = PickAdd(Load(src), t.a1, t.b1);
  // d = [E0, E1, E2, E3, O0, O1, -+i O2, -+i O3].
  const V d = PickAdd(c, t.a2, t.b2);
  V lo = LowHalves(d, d);
  V hi = Xor(HighHalves(d, d), negHalf);
  // Values 1, 3, 5, 7 gain -+i times themselves, (1 -+ i) d5 and (1 -+ i) d7.
  const V rot = _mm512_permutex2var_ps(d, Index(t.t3.v), Xor(d, negAll));
  hi = _mm512_mask_add_ps(hi, 0xCCCC, hi, rot);
  if constexpr (kInverse) {
    lo = Scale(lo, eighth32);
    Store(dst, _mm512_fmadd_ps(Table(coefI), hi, lo));
  } else {
    Store(dst, _mm512_fmadd_ps(Table(coefF), hi, lo));
  }
}

// ---------------------------------------------------------------------------
// 16 points: four radix-2 decimation-in-frequency steps on two vectors.

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size16(Complex64* dst, const Complex64* src) {
  const V a = Load(src);
  const V b = Load(src + 8);
  V s = _mm512_add_ps(a, b);
  V d = Mul<kInverse>(_mm512_sub_ps(a, b), Table(avx512c64s16_w1_re), Table(avx512c64s16_w1_im));
  V u = LowHalves(s, d);
  V v = HighHalves(s, d);
  s = _mm512_add_ps(u, v);
  d = Mul<kInverse>(_mm512_sub_ps(u, v), Table(avx512c64s16_w2_re), Table(avx512c64s16_w2_im));
  u = Pick2(s, kBlocksEven, d);
  v = Pick2(s, kBlocksOdd, d);
  s = _mm512_add_ps(u, v);
  d = Mul<kInverse>(_mm512_sub_ps(u, v), Table(avx512c64s16_w3_re), Table(avx512c64s16_w3_im));
  const V e = Pick2(s, avx512c64s16_pe, d);
  const V o = Pick2(s, avx512c64s16_po, d);
  V lo = _mm512_add_ps(e, o);
  V hi = _mm512_sub_ps(e, o);
  if constexpr (kInverse) {
    lo = Scale(lo, sixteenth32);
    hi = Scale(hi, sixteenth32);
  }
  Store(dst, lo);
  Store(dst + 8, hi);
}

// ---------------------------------------------------------------------------
// 32 points: radix 4, radix 4 (the even and the odd elements side by side),
// then radix 2.

// TransposePairs(y0..y3): the 4x4 matrix of element pairs transposed, so
// that vector p holds pair p of y0, y1, y2, y3.
RAVEL_FFT_AVX512_INLINE void TransposePairs(V& y0, V& y1, V& y2, V& y3) {
  const V t0 = Pick2(y0, kBlocksLo, y1);
  const V t1 = Pick2(y0, kBlocksHi, y1);
  const V t2 = Pick2(y2, kBlocksLo, y3);
  const V t3 = Pick2(y2, kBlocksHi, y3);
  y0 = Pick2(t0, kHalvesLo, t2);
  y1 = Pick2(t0, kHalvesHi, t2);
  y2 = Pick2(t1, kHalvesLo, t3);
  y3 = Pick2(t1, kHalvesHi, t3);
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size32(Complex64* dst, const Complex64* src,
                                    const Complex64* twiddle) {
  // Factor p (p = 1..3): twiddle[2 p q] in values 2q and 2q + 1.
  V wr[3], wi[3];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t p = 1; p <= 3; ++p) {
    VD f = _mm512_setzero_pd();
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t q = 0; q < 4; ++q) {
      const double* e = reinterpret_cast<const double*>(twiddle + 2 * p * q);
      f = _mm512_mask_broadcastsd_pd(f, static_cast<__mmask8>(3u << (2 * q)), _mm_load_sd(e));
    }
    wr[p - 1] = _mm512_moveldup_ps(_mm512_castpd_ps(f));
    wi[p - 1] = _mm512_movehdup_ps(_mm512_castpd_ps(f));
  }
  V a0 = Load(src), a1 = Load(src + 8), a2 = Load(src + 16), a3 = Load(src + 24);
  Butterfly4<kInverse>(a0, a1, a2, a3);
  TransposePairs(a0, a1, a2, a3);
  a1 = Mul<kInverse>(a1, wr[0], wi[0]);
  a2 = Mul<kInverse>(a2, wr[1], wi[1]);
  a3 = Mul<kInverse>(a3, wr[2], wi[2]);
  // Vector r now holds E_e[q + 4 r] in value 2q + e.
  Butterfly4<kInverse>(a0, a1, a2, a3);
  const V even0 = MaskPick(Pick(deintEvenQ512x32, a0), 0xF0, deintEvenQ512x32, a1);
  const V even1 = MaskPick(Pick(deintEvenQ512x32, a2), 0xF0, deintEvenQ512x32, a3);
  const V odd0 = MaskPick(Pick(deintOddQ512x32, a0), 0xF0, deintOddQ512x32, a1);
  const V odd1 = MaskPick(Pick(deintOddQ512x32, a2), 0xF0, deintOddQ512x32, a3);
  const V t0 = MulBy<kInverse>(odd0, Load(twiddle));
  const V t1 = MulBy<kInverse>(odd1, Load(twiddle + 8));
  V x0 = _mm512_add_ps(even0, t0), x16 = _mm512_sub_ps(even0, t0);
  V x8 = _mm512_add_ps(even1, t1), x24 = _mm512_sub_ps(even1, t1);
  if constexpr (kInverse) {
    x0 = Scale(x0, thirtySecond32);
    x16 = Scale(x16, thirtySecond32);
    x8 = Scale(x8, thirtySecond32);
    x24 = Scale(x24, thirtySecond32);
  }
  Store(dst, x0);
  Store(dst + 16, x16);
  Store(dst + 8, x8);
  Store(dst + 24, x24);
}

// ---------------------------------------------------------------------------
// 64 points: an 8x8 decomposition; columns, cross factors, transpose, rows.

// The 8-point transform across eight vectors, lane by lane: one radix-4
// butterfly over vectors 0, 2, 4, 6 and one over 1, 3, 5, 7, then a radix-2
// level with the factors 1, W8, -i, W8^3 (W8 and W8^3 given as broadcast
// real and imaginary parts). This is the same arithmetic as three radix-2
// levels over the vectors in bit-reversed order.
struct W8Factors {
  V r1, i1, r3, i3;
};
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Transform8(V (&x)[8], const W8Factors& w) {
  Butterfly4<kInverse>(x[0], x[2], x[4], x[6]);
  Butterfly4<kInverse>(x[1], x[3], x[5], x[7]);
  const V o0 = x[1];
  const V o1 = Mul<kInverse>(x[3], w.r1, w.i1);
  const V o2 = RotateMinusI<kInverse>(x[5]);
  const V o3 = Mul<kInverse>(x[7], w.r3, w.i3);
  const V e0 = x[0], e1 = x[2], e2 = x[4], e3 = x[6];
  x[0] = _mm512_add_ps(e0, o0);
  x[4] = _mm512_sub_ps(e0, o0);
  x[1] = _mm512_add_ps(e1, o1);
  x[5] = _mm512_sub_ps(e1, o1);
  x[2] = _mm512_add_ps(e2, o2);
  x[6] = _mm512_sub_ps(e2, o2);
  x[3] = _mm512_add_ps(e3, o3);
  x[7] = _mm512_sub_ps(e3, o3);
}

// Transpose8(x): the 8x8 matrix of values transposed in three shuffle
// levels (64-bit interleaves, two-source permutes, 256-bit joins).
RAVEL_FFT_AVX512_INLINE void Transpose8(V (&x)[8]) {
  V t[8];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t i = 0; i < 8; i += 2) {
    const VD a = _mm512_castps_pd(x[i]), b = _mm512_castps_pd(x[i + 1]);
    t[i] = _mm512_castpd_ps(_mm512_unpacklo_pd(a, b));
    t[i + 1] = _mm512_castpd_ps(_mm512_unpackhi_pd(a, b));
  }
  // u[0], u[2]: columns 0/4 and 2/6 of rows 0..3; u[1], u[3]: columns 1/5
  // and 3/7; u[4..7] the same for rows 4..7.
  V u[8];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t h = 0; h < 8; h += 4) {
    u[h + 0] = Pick2(t[h + 0], avx512F32Size64TransIdx[0], t[h + 2]);
    u[h + 2] = Pick2(t[h + 0], avx512F32Size64TransIdx[1], t[h + 2]);
    u[h + 1] = Pick2(t[h + 1], avx512F32Size64TransIdx[0], t[h + 3]);
    u[h + 3] = Pick2(t[h + 1], avx512F32Size64TransIdx[1], t[h + 3]);
  }
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t c = 0; c < 4; ++c) {
    x[c] = LowHalves(u[c], u[c + 4]);
    x[c + 4] = HighHalves(u[c], u[c + 4]);
  }
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size64(Complex64* dst, const Complex64* src,
                                    const Complex64* twiddle) {
  const float* tw = reinterpret_cast<const float*>(twiddle);
  const W8Factors w = {_mm512_set1_ps(tw[16]), _mm512_set1_ps(tw[17]), _mm512_set1_ps(tw[48]),
                       _mm512_set1_ps(tw[49])};
  V x[8];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t r = 0; r < 8; ++r) x[r] = Load(src + 8 * r);
  Transform8<kInverse>(x, w);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t k1 = 1; k1 < 8; ++k1) {
    const CrossRow& row = avx512F32Size64CrossTw.rows[k1 - 1];
    x[k1] = Mul<kInverse>(x[k1], Table(row.re), Table(row.im));
  }
  Transpose8(x);
  Transform8<kInverse>(x, w);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t k2 = 0; k2 < 8; ++k2) {
    Store(dst + 8 * k2, kInverse ? Scale(x[k2], sixtyFourth32) : x[k2]);
  }
}

// ---------------------------------------------------------------------------
// 128 and 256 points: radix-2 decimation in time over the bit-reversed
// input, the first three stages inside each vector, the rest across vectors.

// Radix8Factors: the two in-vector factor vectors as duplicated parts.
struct Radix8Factors {
  V r4, i4, r8, i8;
};
RAVEL_FFT_AVX512_INLINE Radix8Factors LoadRadix8Factors() {
  const V w4 = _mm512_load_ps(avx512f32Radix8W4.v);
  const V w8 = _mm512_load_ps(avx512f32Radix8W8.v);
  return {_mm512_moveldup_ps(w4), _mm512_movehdup_ps(w4), _mm512_moveldup_ps(w8),
          _mm512_movehdup_ps(w8)};
}

// InVector8<kInverse>(v): the stages of block length 2, 4 and 8 on the
// vector's eight values: each exchanges the partners, adds in all lanes and
// writes the exchanged minus the unexchanged value into the upper partners.
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE V InVector8(V v, const Radix8Factors& f) {
  V x = Pick(kExchange2, v);
  v = _mm512_mask_sub_ps(_mm512_add_ps(v, x), 0xCCCC, x, v);
  v = Mul<kInverse>(v, f.r4, f.i4);
  x = Pick(kExchange4, v);
  v = _mm512_mask_sub_ps(_mm512_add_ps(v, x), 0xF0F0, x, v);
  v = Mul<kInverse>(v, f.r8, f.i8);
  x = Pick(kExchange8, v);
  return _mm512_mask_sub_ps(_mm512_add_ps(v, x), 0xFF00, x, v);
}

// AcrossStage<kInverse, kSpan>(x, w): the stage of block length 16 kSpan
// over sixteen vectors: vector g + j (j < kSpan) pairs with g + j + kSpan,
// which is multiplied by the factor vector j (eight interleaved values at
// w + 16 j).
template <bool kInverse, std::size_t kSpan>
RAVEL_FFT_AVX512_INLINE void AcrossStage(V (&x)[16], const float* w) {
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t g = 0; g < 16; g += 2 * kSpan) {
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t j = 0; j < kSpan; ++j) {
      const V b = MulBy<kInverse>(x[g + j + kSpan], _mm512_loadu_ps(w + 16 * j));
      const V a = x[g + j];
      x[g + j] = _mm512_add_ps(a, b);
      x[g + j + kSpan] = _mm512_sub_ps(a, b);
    }
  }
}

// Transform128<kInverse>(x, last): the 128-point transform of sixteen
// vectors in bit-reversed order; the stage of block length 128 takes its 64
// factors from last (interleaved values).
template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Transform128(V (&x)[16], const float* last) {
  const Radix8Factors f = LoadRadix8Factors();
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t v = 0; v < 16; ++v) x[v] = InVector8<kInverse>(x[v], f);
  AcrossStage<kInverse, 1>(x, avx512f32Radix8W16.v);
  AcrossStage<kInverse, 2>(x, avx512f32Radix8W32.v);
  AcrossStage<kInverse, 4>(x, avx512f32Radix8W64.v);
  AcrossStage<kInverse, 8>(x, last);
}

constexpr std::size_t kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::size_t kRev4[8] = {0, 8, 4, 12, 2, 10, 6, 14};  // of 0..7

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size128(Complex64* dst, const Complex64* src,
                                     const Complex64* twiddle) {
  V x[16];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t half = 0; half < 2; ++half) {
    V rows[8];
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t i = 0; i < 8; ++i) rows[i] = Load(src + 16 * kRev3[i] + 8 * half);
    Transpose8(rows);
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t j = 0; j < 8; ++j) x[kRev4[j] + half] = rows[j];
  }
  Transform128<kInverse>(x, reinterpret_cast<const float*>(twiddle));
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t v = 0; v < 16; ++v) {
    Store(dst + 8 * v, kInverse ? Scale(x[v], oneTwentyEighth32) : x[v]);
  }
}

template <bool kInverse>
RAVEL_FFT_AVX512_INLINE void Size256(Complex64* dst, const Complex64* src, const Complex64* twiddle,
                                     Complex64* scratch) {
  Complex64* const work = dst == src ? scratch : dst;
  constexpr std::size_t kRev2[4] = {0, 2, 1, 3};
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t b = 0; b < 4; ++b) {
    V rows[8];
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t i = 0; i < 8; ++i) rows[i] = Load(src + 32 * kRev3[i] + 8 * b);
    Transpose8(rows);
    RAVEL_FFT_AVX512_UNROLL
    for (std::size_t e = 0; e < 8; ++e) Store(work + 32 * kRev3[e] + 8 * kRev2[b], rows[e]);
  }
  V x[16];
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t v = 0; v < 16; ++v) x[v] = Load(work + 8 * v);
  Transform128<kInverse>(x, avx512f32Radix8W128.v);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t v = 0; v < 16; ++v) Store(work + 8 * v, x[v]);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t v = 0; v < 16; ++v) x[v] = Load(work + 128 + 8 * v);
  Transform128<kInverse>(x, avx512f32Radix8W128.v);
  RAVEL_FFT_AVX512_UNROLL
  for (std::size_t j = 0; j < 16; ++j) {
    const V e = Load(work + 8 * j);
    const V t = MulBy<kInverse>(x[j], Load(twiddle + 8 * j));
    V lo = _mm512_add_ps(e, t);
    V hi = _mm512_sub_ps(e, t);
    if constexpr (kInverse) {
      lo = Scale(lo, twoFiftySixth32);
      hi = Scale(hi, twoFiftySixth32);
    }
    Store(dst + 8 * j, lo);
    Store(dst + 128 + 8 * j, hi);
  }
}

}  // namespace

void Forward8Complex64(Complex64* d, const Complex64* s, const Complex64*, Complex64*) {
  Size8<false>(d, s);
}
void Inverse8Complex64(Complex64* d, const Complex64* s, const Complex64*, Complex64*) {
  Size8<true>(d, s);
}
void Forward16Complex64(Complex64* d, const Complex64* s, const Complex64*, Complex64*) {
  Size16<false>(d, s);
}
void Inverse16Complex64(Complex64* d, const Complex64* s, const Complex64*, Complex64*) {
  Size16<true>(d, s);
}
void Forward32Complex64(Complex64* d, const Complex64* s, const Complex64* w, Complex64*) {
  Size32<false>(d, s, w);
}
void Inverse32Complex64(Complex64* d, const Complex64* s, const Complex64* w, Complex64*) {
  Size32<true>(d, s, w);
}
void Forward64Complex64(Complex64* d, const Complex64* s, const Complex64* w, Complex64*) {
  Size64<false>(d, s, w);
}
void Inverse64Complex64(Complex64* d, const Complex64* s, const Complex64* w, Complex64*) {
  Size64<true>(d, s, w);
}
void Forward128Complex64(Complex64* d, const Complex64* s, const Complex64* w, Complex64*) {
  Size128<false>(d, s, w);
}
void Inverse128Complex64(Complex64* d, const Complex64* s, const Complex64* w, Complex64*) {
  Size128<true>(d, s, w);
}
void Forward256Complex64(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Size256<false>(d, s, w, x);
}
void Inverse256Complex64(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Size256<true>(d, s, w, x);
}

}  // namespace ravel::fft::asm_amd64::RAVEL_FFT_AVX512_NS
