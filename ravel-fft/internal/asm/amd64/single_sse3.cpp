// The SSE3 bodies of the single-precision fixed-size kernels of 8 to 32768
// points (single_sse.h). Compiled with -msse3; every helper lives in the
// anonymous namespace so no SSE3 instantiation can be merged into portable
// code. The bodies check nothing: single_sse.cpp tests the lengths and the
// processor before it calls one.
//
// Complex values are held two per 128-bit vector (two butterflies side by
// side in the stages), or one per vector (the low 64 bits; the high half is
// never stored) in the gathers and the stages whose butterflies differ in
// their factors (a skipped product, a rotation). All loads and stores of
// user arrays are unaligned; the sign masks are the only aligned operands.
//
// Rounding: no product is fused. A twiddle product broadcasts the factor's
// real part and its imaginary part into both lanes of each value, multiplies
// x by the first and x with its parts swapped by the second, and joins the
// two with one alternating subtract/add: (xr wr - xi wi, xi wr + xr wi). The
// inverse conjugates by flipping the sign of the loaded factor's imaginary
// part first. A factor of -i (or +i in the inverse) is, where a member says
// so, a swap and a sign flip instead of a product.
//
// Frame of every member: the work buffer is dst, or scratch when dst begins
// at src's first element; the input is brought into it (a gather through the
// member's permutation table, possibly fused with the first two radix-2
// stages, or plain loads), the stages run over it in order of increasing
// span, the inverse scales by 1/n, and a work buffer in scratch is copied to
// dst at the end. The 16-point radix-16 and 32-point radix-32 members copy
// src into the work buffer, read it back and store their outputs straight to
// dst; the radix-32 member parks its twiddled columns in scratch on every
// call.
#include <pmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "ravel-fft/internal/asm/amd64/single_sse.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"

namespace ravel::fft::asm_amd64::sse3_single {
namespace {

// ---------------------------------------------------------------------------
// Constants (plain data; vectors are made from them inside the bodies).

constexpr std::uint32_t signbit32 = 0x80000000u;
// maskNegHiPS flips the imaginary parts of two complex values in 128 bits,
// maskNegLoPS the real parts.
alignas(16) constexpr std::uint32_t maskNegHiPS[4] = {0, signbit32, 0, signbit32};
alignas(16) constexpr std::uint32_t maskNegLoPS[4] = {signbit32, 0, signbit32, 0};
// The sign of the imaginary part of the second value only (lane 3), or of
// its real part only (lane 2): a rotation of the high value of a pair.
alignas(16) constexpr std::uint32_t maskNegLane3[4] = {0, 0, 0, signbit32};
alignas(16) constexpr std::uint32_t maskNegLane2[4] = {0, 0, signbit32, 0};

// The inverse scales 1/n, exact powers of two.
constexpr float eighth32 = 0x1p-3f;
constexpr float sixteenth32 = 0x1p-4f;
constexpr float thirtySecond32 = 0x1p-5f;
constexpr float sixtyFourth32 = 0x1p-6f;
constexpr float oneTwentyEighth32 = 0x1p-7f;
constexpr float twoFiftySixth32 = 0x1p-8f;
constexpr float fiveHundredTwelfth32 = 0x1p-9f;
constexpr float oneThousandTwentyFourth32 = 0x1p-10f;
constexpr float twoThousandFortyEighth32 = 0x1p-11f;
constexpr float oneFourThousandNinetySixth32 = 0x1p-12f;
constexpr float eightThousandOneHundredThirtySecond32 = 0x1p-13f;
constexpr float oneSixteenThousandThreeHundredEightyFourth32 = 0x1p-14f;
constexpr float oneThirtyTwoThousandSevenHundredSixtyEighth32 = 0x1p-15f;

// ScaleOf<N>(): the named 1/N constant.
template <std::size_t N>
constexpr const float* ScaleOf() {
  if constexpr (N == 8) return &eighth32;
  if constexpr (N == 16) return &sixteenth32;
  if constexpr (N == 32) return &thirtySecond32;
  if constexpr (N == 64) return &sixtyFourth32;
  if constexpr (N == 128) return &oneTwentyEighth32;
  if constexpr (N == 256) return &twoFiftySixth32;
  if constexpr (N == 512) return &fiveHundredTwelfth32;
  if constexpr (N == 1024) return &oneThousandTwentyFourth32;
  if constexpr (N == 2048) return &twoThousandFortyEighth32;
  if constexpr (N == 4096) return &oneFourThousandNinetySixth32;
  if constexpr (N == 8192) return &eightThousandOneHundredThirtySecond32;
  if constexpr (N == 16384) return &oneSixteenThousandThreeHundredEightyFourth32;
  if constexpr (N == 32768) return &oneThirtyTwoThousandSevenHundredSixtyEighth32;
}
static_assert(*ScaleOf<1024>() * 1024.0f == 1.0f);
static_assert(*ScaleOf<32768>() * 32768.0f == 1.0f);

// ---------------------------------------------------------------------------
// Vectors.

using Vec = __m128;

Vec Load1(const float* p) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))); }
void Store1(float* p, Vec v) { _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v)); }
Vec Load2(const float* p) { return _mm_loadu_ps(p); }
void Store2(float* p, Vec v) { _mm_storeu_ps(p, v); }
// LoadPair(a, b): the values *a (low) and *b (high).
Vec LoadPair(const float* a, const float* b) {
  return _mm_loadh_pi(Load1(a), reinterpret_cast<const __m64*>(b));
}
void StoreHigh(float* p, Vec v) { _mm_storeh_pi(reinterpret_cast<__m64*>(p), v); }
Vec Mask(const std::uint32_t* m) { return _mm_load_ps(reinterpret_cast<const float*>(m)); }
Vec Swap(Vec x) { return _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1)); }
// Lows(a, b) = (a.low, b.low); Highs(a, b) = (a.high, b.high).
Vec Lows(Vec a, Vec b) { return _mm_movelh_ps(a, b); }
Vec Highs(Vec a, Vec b) { return _mm_movehl_ps(b, a); }

// Mul<kInverse>(x, w): x times w, or times conj(w) in the inverse.
template <bool kInverse>
Vec Mul(Vec x, Vec w) {
  if constexpr (kInverse) w = _mm_xor_ps(w, Mask(maskNegHiPS));
  const Vec wr = _mm_moveldup_ps(w);
  const Vec wi = _mm_movehdup_ps(w);
  return _mm_addsub_ps(_mm_mul_ps(x, wr), _mm_mul_ps(Swap(x), wi));
}

// RotateMinusI<kInverse>(x): x times -i, (xi, -xr); +i in the inverse,
// (-xi, xr).
template <bool kInverse>
Vec RotateMinusI(Vec x) {
  return _mm_xor_ps(Swap(x), Mask(kInverse ? maskNegLoPS : maskNegHiPS));
}

// Butterfly4<kInverse>: the radix-4 butterfly of legs a0..a3 (already
// twiddled), results in place: t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3,
// t3 = a1 - a3; y0 = t0 + t2, y1 = t1 - i t3, y2 = t0 - t2, y3 = t1 + i t3
// (the rotations exchanged in the inverse).
template <bool kInverse>
void Butterfly4(Vec& a0, Vec& a1, Vec& a2, Vec& a3) {
  const Vec t0 = _mm_add_ps(a0, a2);
  const Vec t1 = _mm_sub_ps(a0, a2);
  const Vec t2 = _mm_add_ps(a1, a3);
  const Vec t3 = RotateMinusI<kInverse>(_mm_sub_ps(a1, a3));
  a0 = _mm_add_ps(t0, t2);
  a1 = _mm_add_ps(t1, t3);
  a2 = _mm_sub_ps(t0, t2);
  a3 = _mm_sub_ps(t1, t3);
}

// Dft4Pairs<kInverse>(p0, p1, out01, out23): the 4-point transform of
// (u0, u1, u2, u3) held as p0 = (u0, u1), p1 = (u2, u3): X0 = (u0 + u2) +
// (u1 + u3), X1 = (u0 - u2) - i (u1 - u3), X2 = (u0 + u2) - (u1 + u3), X3 =
// (u0 - u2) + i (u1 - u3), out01 = (X0, X1), out23 = (X2, X3).
template <bool kInverse>
void Dft4Pairs(Vec p0, Vec p1, Vec& out01, Vec& out23) {
  const Vec s = _mm_add_ps(p0, p1);
  const Vec d = _mm_sub_ps(p0, p1);
  const Vec a = Lows(s, d);
  Vec b = Highs(s, d);
  b = _mm_xor_ps(_mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 1, 0)),
                 Mask(kInverse ? maskNegLane2 : maskNegLane3));
  out01 = _mm_add_ps(a, b);
  out23 = _mm_sub_ps(a, b);
}

// Radix8Pairs<kInverse>(q0..q3, w01, w23, z): the 8-point transform of
// (y0 .. y7) held as q0 = (y0, y1), q1 = (y2, y3), q2 = (y4, y5), q3 =
// (y6, y7), with the four factors of the odd half as two pairs w01 =
// (f0, f1), w23 = (f2, f3): a = y_c + y_(c+4), b = y_c - y_(c+4) (c < 4);
// E0 = a0 + a2, E2 = a0 - a2, E1 = b0 - i b2, E3 = b0 + i b2, O alike from
// a1, a3, b1, b3; Z_m = E_m + f_m O_m, Z_(m+4) = E_m - f_m O_m; z[i] =
// (Z_2i, Z_2i+1).
template <bool kInverse>
void Radix8Pairs(Vec q0, Vec q1, Vec q2, Vec q3, Vec w01, Vec w23, Vec z[4]) {
  const Vec a = _mm_add_ps(q0, q2);  // (a0, a1)
  const Vec b = _mm_sub_ps(q0, q2);  // (b0, b1)
  const Vec c = _mm_add_ps(q1, q3);  // (a2, a3)
  const Vec d = RotateMinusI<kInverse>(_mm_sub_ps(q1, q3));  // -i (b2, b3)
  const Vec e0o0 = _mm_add_ps(a, c);
  const Vec e2o2 = _mm_sub_ps(a, c);
  const Vec e1o1 = _mm_add_ps(b, d);
  const Vec e3o3 = _mm_sub_ps(b, d);
  const Vec e01 = Lows(e0o0, e1o1);
  const Vec e23 = Lows(e2o2, e3o3);
  const Vec p01 = Mul<kInverse>(Highs(e0o0, e1o1), w01);
  const Vec p23 = Mul<kInverse>(Highs(e2o2, e3o3), w23);
  z[0] = _mm_add_ps(e01, p01);
  z[1] = _mm_add_ps(e23, p23);
  z[2] = _mm_sub_ps(e01, p01);
  z[3] = _mm_sub_ps(e23, p23);
}

// ---------------------------------------------------------------------------
// Passes over a work buffer of N complex values (float pairs).

// Gather<N>(x, src, table): x[j] = src[table[j]], whole 8-byte elements.
template <std::size_t N>
void Gather(float* x, const float* src, const std::int64_t* table) {
  for (std::size_t j = 0; j < N; ++j) {
    Store1(x + 2 * j, Load1(src + 2 * static_cast<std::size_t>(table[j])));
  }
}

// FusedGather<N, kInverse>(x, src, table): the gather with the first two
// radix-2 stages: for each quad g, with a, b, c, d = src[table[4g + 0..3]],
// x[4g] = (a + b) + (c + d), x[4g + 1] = (a - b) - i (c - d), x[4g + 2] =
// (a + b) - (c + d), x[4g + 3] = (a - b) + i (c - d).
template <std::size_t N, bool kInverse>
void FusedGather(float* x, const float* src, const std::int64_t* table) {
  for (std::size_t g = 0; g < N; g += 4) {
    const auto at = [&](std::size_t k) { return src + 2 * static_cast<std::size_t>(table[g + k]); };
    Vec lo, hi;
    Dft4Pairs<kInverse>(LoadPair(at(0), at(2)), LoadPair(at(1), at(3)), lo, hi);
    Store2(x + 2 * g, lo);
    Store2(x + 2 * g + 4, hi);
  }
}

// Twiddles<T>(w, k): the factors w[k T] and w[(k + 1) T] as one pair.
template <std::size_t T>
Vec Twiddles(const float* w, std::size_t k) {
  if constexpr (T == 1) {
    return Load2(w + 2 * k);
  } else {
    return LoadPair(w + 2 * (k * T), w + 2 * ((k + 1) * T));
  }
}

// Radix4Stage<N, S, kInverse, kMulFirst>: for every group of 4S elements
// at g and j < S: legs a_q = x[g + j + qS] times w[q j N/(4S)] (q = 1, 2,
// 3; no products at span 1; kMulFirst false leaves j = 0 unmultiplied), the
// radix-4 butterfly, results back to the four places. Two butterflies (two
// groups at span 1, j and j + 1 above it) share each vector; kMulFirst
// false runs one at a time.
template <std::size_t N, std::size_t S, bool kInverse, bool kMulFirst = true>
void Radix4Stage(float* x, const float* w) {
  constexpr std::size_t t = N / (4 * S);
  if constexpr (S == 1) {
    for (std::size_t g = 0; g < N; g += 4) {
      Vec lo, hi;
      Dft4Pairs<kInverse>(Load2(x + 2 * g), Load2(x + 2 * g + 4), lo, hi);
      Store2(x + 2 * g, lo);
      Store2(x + 2 * g + 4, hi);
    }
  } else if constexpr (kMulFirst) {
    for (std::size_t g = 0; g < N; g += 4 * S) {
      for (std::size_t j = 0; j < S; j += 2) {
        float* p = x + 2 * (g + j);
        Vec a0 = Load2(p);
        Vec a1 = Mul<kInverse>(Load2(p + 2 * S), Twiddles<t>(w, j));
        Vec a2 = Mul<kInverse>(Load2(p + 4 * S), Twiddles<2 * t>(w, j));
        Vec a3 = Mul<kInverse>(Load2(p + 6 * S), Twiddles<3 * t>(w, j));
        Butterfly4<kInverse>(a0, a1, a2, a3);
        Store2(p, a0);
        Store2(p + 2 * S, a1);
        Store2(p + 4 * S, a2);
        Store2(p + 6 * S, a3);
      }
    }
  } else {
    for (std::size_t g = 0; g < N; g += 4 * S) {
      for (std::size_t j = 0; j < S; ++j) {
        float* p = x + 2 * (g + j);
        Vec a0 = Load1(p);
        Vec a1 = Load1(p + 2 * S);
        Vec a2 = Load1(p + 4 * S);
        Vec a3 = Load1(p + 6 * S);
        if (j != 0) {
          a1 = Mul<kInverse>(a1, Load1(w + 2 * (j * t)));
          a2 = Mul<kInverse>(a2, Load1(w + 2 * (2 * j * t)));
          a3 = Mul<kInverse>(a3, Load1(w + 2 * (3 * j * t)));
        }
        Butterfly4<kInverse>(a0, a1, a2, a3);
        Store1(p, a0);
        Store1(p + 2 * S, a1);
        Store1(p + 4 * S, a2);
        Store1(p + 6 * S, a3);
      }
    }
  }
}

// How a radix-2 stage treats its factors: every j multiplied by its table
// entry; j = 0 left alone; or j = 0 left alone and j = S/2 (the factor -i)
// rotated instead of multiplied.
enum class Radix2Factors { kEvery, kSkipFirst, kSkipFirstRotateHalf };

// Radix2Stage<N, S, kInverse, F>: for every group of 2S elements at g and
// j < S: a = x[g + j], b = x[g + j + S] times w[j N/(2S)] (none at span 1);
// x[g + j] = a + b, x[g + j + S] = a - b.
template <std::size_t N, std::size_t S, bool kInverse, Radix2Factors F>
void Radix2Stage(float* x, const float* w) {
  constexpr std::size_t t = N / (2 * S);
  if constexpr (S >= 2 && F == Radix2Factors::kEvery) {
    // Two butterflies, j and j + 1, per vector.
    for (std::size_t g = 0; g < N; g += 2 * S) {
      for (std::size_t j = 0; j < S; j += 2) {
        float* p = x + 2 * (g + j);
        const Vec a = Load2(p);
        const Vec b = Mul<kInverse>(Load2(p + 2 * S), Twiddles<t>(w, j));
        Store2(p, _mm_add_ps(a, b));
        Store2(p + 2 * S, _mm_sub_ps(a, b));
      }
    }
    return;
  }
  for (std::size_t g = 0; g < N; g += 2 * S) {
    for (std::size_t j = 0; j < S; ++j) {
      float* p = x + 2 * (g + j);
      const Vec a = Load1(p);
      Vec b = Load1(p + 2 * S);
      if constexpr (S > 1) {
        if (F == Radix2Factors::kEvery) {
          b = Mul<kInverse>(b, Load1(w + 2 * (j * t)));
        } else if (j != 0) {
          if (F == Radix2Factors::kSkipFirstRotateHalf && j == S / 2) {
            b = RotateMinusI<kInverse>(b);
          } else {
            b = Mul<kInverse>(b, Load1(w + 2 * (j * t)));
          }
        }
      }
      Store1(p, _mm_add_ps(a, b));
      Store1(p + 2 * S, _mm_sub_ps(a, b));
    }
  }
}

// Radix4Spans<N, kEnd, S, ...>: radix-4 stages at spans S, 4S, ... below
// kEnd, each its own loop nest.
template <std::size_t N, std::size_t kEnd, std::size_t S, bool kInverse, bool kMulFirst = true>
void Radix4Spans(float* x, const float* w) {
  if constexpr (S < kEnd) {
    Radix4Stage<N, S, kInverse, kMulFirst>(x, w);
    Radix4Spans<N, kEnd, 4 * S, kInverse, kMulFirst>(x, w);
  }
}

// Radix2Spans<N, S, ...>: radix-2 stages at spans S, 2S, ..., N/2.
template <std::size_t N, std::size_t S, bool kInverse, Radix2Factors F>
void Radix2Spans(float* x, const float* w) {
  if constexpr (S < N) {
    Radix2Stage<N, S, kInverse, F>(x, w);
    Radix2Spans<N, 2 * S, kInverse, F>(x, w);
  }
}

// ScalePass<N>(x): x[k] *= 1/N, real and imaginary part, two per vector.
template <std::size_t N>
void ScalePass(float* x) {
  const Vec s = _mm_load1_ps(ScaleOf<N>());
  for (std::size_t k = 0; k < 2 * N; k += 4) Store2(x + k, _mm_mul_ps(Load2(x + k), s));
}

// Copy<N>(dst, x): dst[k] = x[k], two per vector.
template <std::size_t N>
void Copy(float* dst, const float* x) {
  for (std::size_t k = 0; k < 2 * N; k += 4) Store2(dst + k, Load2(x + k));
}

// Framed<N, kInverse, kScalePass>(dst, src, scratch, run): the frame of a
// member: run(work) brings the input into the work buffer and runs the
// stages; then the inverse scale pass (unless the member scales in its
// vectors) and the copy of a work buffer in scratch.
template <std::size_t N, bool kInverse, bool kScalePass = true, class Run>
void Framed(Complex64* dst, const Complex64* src, Complex64* scratch, Run run) {
  float* d = reinterpret_cast<float*>(dst);
  float* work = dst == src ? reinterpret_cast<float*>(scratch) : d;
  run(work);
  if constexpr (kInverse && kScalePass) ScalePass<N>(work);
  if (work != d) Copy<N>(d, work);
}

const float* F(const Complex64* p) { return reinterpret_cast<const float*>(p); }

// ---------------------------------------------------------------------------
// The ladders: one template per plan, over the size.

// Radix4Member<N>: gather through the base-4 digit reversal, radix-4 stages
// at spans 1, 4, ..., N/4, every j multiplied.
template <std::size_t N, bool kInverse>
void Radix4Member(Complex64* dst, const Complex64* src, const Complex64* tw, Complex64* scratch,
                  const std::int64_t* table) {
  Framed<N, kInverse>(dst, src, scratch, [&](float* x) {
    Gather<N>(x, F(src), table);
    Radix4Spans<N, N, 1, kInverse>(x, F(tw));
  });
}

// Radix4Then2Member<N, kMulFirst>: gather through the radix-4-then-2
// permutation, radix-4 stages at spans 1, 4, ..., N/8 (kMulFirst false: no
// product at j = 0), then one radix-2 stage of span N/2, every j multiplied.
template <std::size_t N, bool kInverse, bool kMulFirst = true>
void Radix4Then2Member(Complex64* dst, const Complex64* src, const Complex64* tw,
                       Complex64* scratch, const std::int64_t* table) {
  Framed<N, kInverse>(dst, src, scratch, [&](float* x) {
    Gather<N>(x, F(src), table);
    Radix4Spans<N, N / 2, 1, kInverse, kMulFirst>(x, F(tw));
    Radix2Stage<N, N / 2, kInverse, Radix2Factors::kEvery>(x, F(tw));
  });
}

// Radix2Member<N>: gather through the bit reversal, radix-2 stages at spans
// 1, 2, ..., N/2, every j multiplied.
template <std::size_t N, bool kInverse>
void Radix2Member(Complex64* dst, const Complex64* src, const Complex64* tw, Complex64* scratch,
                  const std::int64_t* table) {
  Framed<N, kInverse>(dst, src, scratch, [&](float* x) {
    Gather<N>(x, F(src), table);
    Radix2Spans<N, 1, kInverse, Radix2Factors::kEvery>(x, F(tw));
  });
}

// FusedRadix2Member<N, Fac>: the bit-reversal gather fused with the stages
// of spans 1 and 2, then radix-2 stages at spans 4, ..., N/2.
template <std::size_t N, bool kInverse, Radix2Factors Fac>
void FusedRadix2Member(Complex64* dst, const Complex64* src, const Complex64* tw,
                       Complex64* scratch, const std::int64_t* table) {
  Framed<N, kInverse>(dst, src, scratch, [&](float* x) {
    FusedGather<N, kInverse>(x, F(src), table);
    Radix2Spans<N, 4, kInverse, Fac>(x, F(tw));
  });
}

// ---------------------------------------------------------------------------
// The members with a shape of their own.

// 8 points, radix 2: loads in bit-reversed order; span 1; span 2 with the
// rotation at j = 1; span 4 with w[1], w[2], w[3].
template <bool kInverse>
void Dit8Radix2(Complex64* dst, const Complex64* src, const Complex64* tw, Complex64* scratch) {
  Framed<8, kInverse>(dst, src, scratch, [&](float* x) {
    Gather<8>(x, F(src), kernels::PermutationTable<8, 2>().data());
    Radix2Stage<8, 1, kInverse, Radix2Factors::kEvery>(x, F(tw));
    Radix2Stage<8, 2, kInverse, Radix2Factors::kSkipFirstRotateHalf>(x, F(tw));
    Radix2Stage<8, 4, kInverse, Radix2Factors::kSkipFirst>(x, F(tw));
  });
}

// 8 points, radix 4: the pairs (x_2q, x_2q+1) give through one radix-4
// butterfly (E_k, O_k), the 4-point transforms of the even and the odd
// samples; X[k] = E_k + w[k] O_k, X[k + 4] = E_k - w[k] O_k, no product at
// k = 0. Scaled in the vectors before the stores.
template <bool kInverse>
void Dit8Radix4(Complex64* dst, const Complex64* src, const Complex64* tw, Complex64* scratch) {
  Framed<8, kInverse, false>(dst, src, scratch, [&](float* x) {
    Vec y[4] = {Load2(F(src)), Load2(F(src) + 4), Load2(F(src) + 8), Load2(F(src) + 12)};
    Butterfly4<kInverse>(y[0], y[1], y[2], y[3]);
    const Vec s = _mm_load1_ps(&eighth32);
    for (std::size_t k = 0; k < 4; ++k) {
      Vec o = _mm_movehl_ps(y[k], y[k]);
      if (k != 0) o = Mul<kInverse>(o, Load1(F(tw) + 2 * k));
      Vec lo = _mm_add_ps(y[k], o);
      Vec hi = _mm_sub_ps(y[k], o);
      if constexpr (kInverse) {
        lo = _mm_mul_ps(lo, s);
        hi = _mm_mul_ps(hi, s);
      }
      Store1(x + 2 * k, lo);
      Store1(x + 2 * (k + 4), hi);
    }
  });
}

// 8 points, radix 8: one butterfly, two values per vector, w[0] to w[3]
// read as two pairs. Scaled in the vectors before the stores.
template <bool kInverse>
void Dit8Radix8(Complex64* dst, const Complex64* src, const Complex64* tw, Complex64* scratch) {
  Framed<8, kInverse, false>(dst, src, scratch, [&](float* x) {
    Vec z[4];
    Radix8Pairs<kInverse>(Load2(F(src)), Load2(F(src) + 4), Load2(F(src) + 8), Load2(F(src) + 12),
                          Load2(F(tw)), Load2(F(tw) + 4), z);
    const Vec s = _mm_load1_ps(&eighth32);
    for (std::size_t i = 0; i < 4; ++i) {
      if constexpr (kInverse) z[i] = _mm_mul_ps(z[i], s);
      Store2(x + 4 * i, z[i]);
    }
  });
}

// 16 points, radix 16 (4 x 4): src copied to the work buffer and read back
// as eight pairs; radix-4 columns over x[c + 4r], two columns per vector;
// Y_k[c] times w^(kc) (w^9 formed as 0 - w[1]); radix-4 rows over c, two
// rows per vector; outputs stored straight to dst.
template <bool kInverse>
void Dit16Radix16(Complex64* dst, const Complex64* src, const Complex64* tw, Complex64* scratch) {
  float* work = dst == src ? reinterpret_cast<float*>(scratch) : reinterpret_cast<float*>(dst);
  Copy<16>(work, F(src));
  Vec v[8];
  for (std::size_t i = 0; i < 8; ++i) v[i] = Load2(work + 4 * i);
  // Columns 0, 1 (A) and 2, 3 (B).
  Vec a0 = v[0], a1 = v[2], a2 = v[4], a3 = v[6];
  Vec b0 = v[1], b1 = v[3], b2 = v[5], b3 = v[7];
  Butterfly4<kInverse>(a0, a1, a2, a3);
  Butterfly4<kInverse>(b0, b1, b2, b3);
  const float* w = F(tw);
  const Vec w9 = _mm_sub_ps(_mm_setzero_ps(), Load1(w + 2));
  a1 = Mul<kInverse>(a1, Load2(w));
  b1 = Mul<kInverse>(b1, Load2(w + 4));
  a2 = Mul<kInverse>(a2, LoadPair(w, w + 4));
  b2 = Mul<kInverse>(b2, LoadPair(w + 8, w + 12));
  a3 = Mul<kInverse>(a3, LoadPair(w, w + 6));
  b3 = Mul<kInverse>(b3, Lows(Load1(w + 12), w9));
  // Rows k = 0, 1 and k = 2, 3: R_c = (Y_k[c], Y_(k+1)[c]).
  Vec r0 = Lows(a0, a1), r1 = Highs(a0, a1), r2 = Lows(b0, b1), r3 = Highs(b0, b1);
  Vec s0 = Lows(a2, a3), s1 = Highs(a2, a3), s2 = Lows(b2, b3), s3 = Highs(b2, b3);
  Butterfly4<kInverse>(r0, r1, r2, r3);
  Butterfly4<kInverse>(s0, s1, s2, s3);
  if constexpr (kInverse) {
    const Vec s = _mm_load1_ps(&sixteenth32);
    r0 = _mm_mul_ps(r0, s), r1 = _mm_mul_ps(r1, s), r2 = _mm_mul_ps(r2, s), r3 = _mm_mul_ps(r3, s);
    s0 = _mm_mul_ps(s0, s), s1 = _mm_mul_ps(s1, s), s2 = _mm_mul_ps(s2, s), s3 = _mm_mul_ps(s3, s);
  }
  float* d = reinterpret_cast<float*>(dst);
  // X[k + 4m] for k = 0, 1 from r_m and k = 2, 3 from s_m.
  Store2(d + 0, r0), Store2(d + 4, s0);
  Store2(d + 8, r1), Store2(d + 12, s1);
  Store2(d + 16, r2), Store2(d + 20, s2);
  Store2(d + 24, r3), Store2(d + 28, s3);
}

// 32 points, radix 32 (4 x 8): src copied to the work buffer; radix-4
// columns over x[c + 8r], two columns per vector, twiddled by w[kc] and
// stored to scratch[8k + c]; then the 8-point rows over c with w[0], w[4],
// w[8], w[12], stored to dst[k + 4m].
template <bool kInverse>
void Dit32Radix32(Complex64* dst, const Complex64* src, const Complex64* tw, Complex64* scratch) {
  float* work = dst == src ? reinterpret_cast<float*>(scratch) : reinterpret_cast<float*>(dst);
  float* cols = reinterpret_cast<float*>(scratch);
  const float* w = F(tw);
  Copy<32>(work, F(src));
  for (std::size_t b = 0; b < 4; ++b) {
    const std::size_t c = 2 * b;
    Vec y0 = Load2(work + 2 * c), y1 = Load2(work + 2 * (c + 8));
    Vec y2 = Load2(work + 2 * (c + 16)), y3 = Load2(work + 2 * (c + 24));
    Butterfly4<kInverse>(y0, y1, y2, y3);
    y1 = Mul<kInverse>(y1, LoadPair(w + 2 * c, w + 2 * (c + 1)));
    y2 = Mul<kInverse>(y2, LoadPair(w + 4 * c, w + 4 * (c + 1)));
    y3 = Mul<kInverse>(y3, LoadPair(w + 6 * c, w + 6 * (c + 1)));
    Store2(cols + 2 * c, y0);
    Store2(cols + 2 * (8 + c), y1);
    Store2(cols + 2 * (16 + c), y2);
    Store2(cols + 2 * (24 + c), y3);
  }
  const Vec w01 = LoadPair(w, w + 8);
  const Vec w23 = LoadPair(w + 16, w + 24);
  const Vec s = _mm_load1_ps(&thirtySecond32);
  float* d = reinterpret_cast<float*>(dst);
  for (std::size_t k = 0; k < 4; ++k) {
    const float* row = cols + 16 * k;
    Vec z[4];
    Radix8Pairs<kInverse>(Load2(row), Load2(row + 4), Load2(row + 8), Load2(row + 12), w01, w23,
                          z);
    for (std::size_t i = 0; i < 4; ++i) {
      if constexpr (kInverse) z[i] = _mm_mul_ps(z[i], s);
      // z[i] = (Z_2i, Z_2i+1) goes to X[k + 8i] and X[k + 8i + 4].
      Store1(d + 2 * (k + 8 * i), z[i]);
      StoreHigh(d + 2 * (k + 8 * i + 4), z[i]);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The bodies.

namespace perm = kernels;
using RF = Radix2Factors;

void Forward8Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit8Radix2<false>(d, s, w, x);
}
void Inverse8Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit8Radix2<true>(d, s, w, x);
}
void Forward8Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit8Radix4<false>(d, s, w, x);
}
void Inverse8Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit8Radix4<true>(d, s, w, x);
}
void Forward8Radix8(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit8Radix8<false>(d, s, w, x);
}
void Inverse8Radix8(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit8Radix8<true>(d, s, w, x);
}
void Forward16Radix16(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit16Radix16<false>(d, s, w, x);
}
void Inverse16Radix16(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit16Radix16<true>(d, s, w, x);
}
void Forward16Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  FusedRadix2Member<16, false, RF::kSkipFirstRotateHalf>(d, s, w, x,
                                                         perm::bitrevSize16Radix2.data());
}
void Inverse16Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  FusedRadix2Member<16, true, RF::kSkipFirstRotateHalf>(d, s, w, x,
                                                        perm::bitrevSize16Radix2.data());
}
void Forward16Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<16, false>(d, s, w, x, perm::PermutationTable<16, 4>().data());
}
void Inverse16Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<16, true>(d, s, w, x, perm::PermutationTable<16, 4>().data());
}
void Forward32Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  FusedRadix2Member<32, false, RF::kSkipFirstRotateHalf>(d, s, w, x, perm::bitrev32Radix2.data());
}
void Inverse32Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  FusedRadix2Member<32, true, RF::kSkipFirstRotateHalf>(d, s, w, x, perm::bitrev32Radix2.data());
}
void Forward32Radix32(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit32Radix32<false>(d, s, w, x);
}
void Inverse32Radix32(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Dit32Radix32<true>(d, s, w, x);
}
void Forward32Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<32, false, false>(d, s, w, x, perm::bitrev32Radix4Then2.data());
}
void Inverse32Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<32, true, false>(d, s, w, x, perm::bitrev32Radix4Then2.data());
}
void Forward64Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  FusedRadix2Member<64, false, RF::kEvery>(d, s, w, x, perm::bitrev64Radix2.data());
}
void Inverse64Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  FusedRadix2Member<64, true, RF::kEvery>(d, s, w, x, perm::bitrev64Radix2.data());
}
void Forward64Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<64, false>(d, s, w, x, perm::bitrevSize64Radix4.data());
}
void Inverse64Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<64, true>(d, s, w, x, perm::bitrevSize64Radix4.data());
}
void Forward128Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  FusedRadix2Member<128, false, RF::kEvery>(d, s, w, x, perm::bitrev128Radix2.data());
}
void Inverse128Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  FusedRadix2Member<128, true, RF::kEvery>(d, s, w, x, perm::bitrev128Radix2.data());
}
void Forward128Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<128, false>(d, s, w, x, perm::PermutationTable<128, -24>().data());
}
void Inverse128Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<128, true>(d, s, w, x, perm::PermutationTable<128, -24>().data());
}
void Forward256Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix2Member<256, false>(d, s, w, x, perm::bitrevSize256Radix2.data());
}
void Inverse256Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix2Member<256, true>(d, s, w, x, perm::bitrevSize256Radix2.data());
}
void Forward256Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<256, false>(d, s, w, x, perm::bitrevSize256Radix4.data());
}
void Inverse256Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<256, true>(d, s, w, x, perm::bitrevSize256Radix4.data());
}
void Forward512Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix2Member<512, false>(d, s, w, x, perm::bitrevSize512Radix2.data());
}
void Inverse512Radix2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix2Member<512, true>(d, s, w, x, perm::bitrevSize512Radix2.data());
}
void Forward512Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<512, false>(d, s, w, x, perm::bitrevSize512Radix4Then2.data());
}
void Inverse512Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<512, true>(d, s, w, x, perm::bitrevSize512Radix4Then2.data());
}
void Forward1024Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<1024, false>(d, s, w, x, perm::bitrevSize1024Radix4.data());
}
void Inverse1024Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<1024, true>(d, s, w, x, perm::bitrevSize1024Radix4.data());
}
void Forward2048Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<2048, false>(d, s, w, x, perm::bitrevSize2048Radix4Then2.data());
}
void Inverse2048Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<2048, true>(d, s, w, x, perm::bitrevSize2048Radix4Then2.data());
}
void Forward4096Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<4096, false>(d, s, w, x, perm::bitrevSize4096Radix4.data());
}
void Inverse4096Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<4096, true>(d, s, w, x, perm::bitrevSize4096Radix4.data());
}
void Forward8192Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<8192, false>(d, s, w, x, perm::bitrevSize8192Radix4Then2.data());
}
void Inverse8192Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Then2Member<8192, true>(d, s, w, x, perm::bitrevSize8192Radix4Then2.data());
}
void Forward16384Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<16384, false>(d, s, w, x, perm::bitrevSize16384Radix4.data());
}
void Inverse16384Radix4(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x) {
  Radix4Member<16384, true>(d, s, w, x, perm::bitrevSize16384Radix4.data());
}
void Forward32768Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x,
                             const std::int64_t* table) {
  Radix4Then2Member<32768, false>(d, s, w, x, table);
}
void Inverse32768Radix4Then2(Complex64* d, const Complex64* s, const Complex64* w, Complex64* x,
                             const std::int64_t* table) {
  Radix4Then2Member<32768, true>(d, s, w, x, table);
}

}  // namespace ravel::fft::asm_amd64::sse3_single
