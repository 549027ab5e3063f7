// The test-only intrinsics of avx512_shims.h, each against a scalar model of
// its instruction written from the lane rules. This file is compiled like the
// emulated kernels (portable AVX-512 intrinsics on AVX2 and FMA), so it runs
// only on a processor with AVX2 and FMA.
#include "ravel-fft/internal/asm/amd64/avx512_intrinsics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "ravel-fft/internal/asm/amd64/processor.h"

namespace ravel::fft::asm_amd64 {
namespace {

using F16 = std::array<float, 16>;
using D8 = std::array<double, 8>;
using I8 = std::array<std::int64_t, 8>;

// Overloads of Out pair with SameBits, so a result of each vector type can be compared as an
// array. The stores are the unaligned forms because std::array promises only the alignment of its
// element type, not 64 bytes.
F16 Out(__m512 v) {
  F16 r;
  _mm512_storeu_ps(r.data(), v);
  return r;
}
D8 Out(__m512d v) {
  D8 r;
  _mm512_storeu_pd(r.data(), v);
  return r;
}
I8 Out(__m512i v) {
  I8 r;
  _mm512_storeu_si512(r.data(), v);
  return r;
}
__m512 In(const F16& a) { return _mm512_loadu_ps(a.data()); }
__m512d In(const D8& a) { return _mm512_loadu_pd(a.data()); }

// The fixed seed makes every run reproducible. Draws are made in double and then cast, so F16 and
// D8 arrays of equal seed start with the same values, apart from rounding to float.
template <class A>
A Random(std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-4.0, 4.0);
  A a;
  for (auto& x : a) x = static_cast<typename A::value_type>(d(gen));
  return a;
}

// Bit-for-bit equality (so -0 and +0 differ).
template <class A>
::testing::AssertionResult SameBits(const A& got, const A& want) {
  // The arrays hold plain elements without padding, so memcmp sees lane bits only. On a mismatch
  // every lane is printed as got/want, which shows whether a shuffle went to the wrong place.
  if (std::memcmp(got.data(), want.data(), sizeof got) == 0) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  for (std::size_t i = 0; i < got.size(); ++i) r << " [" << i << "] " << got[i] << "/" << want[i];
  return r;
}

class AVX512ShimsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so no AVX2 or FMA instruction of
    // the body is reached on a processor without them.
    if (!ProcessorRunsAVX2()) GTEST_SKIP() << "the emulated AVX-512 copy needs AVX2 and FMA";
  }
};

// fmaddsub subtracts in the even lanes, adds in the odd; fmsubadd the other
// way; both round once (checked on random lanes and on a product whose
// unfused rounding loses the result).
TEST_F(AVX512ShimsTest, AlternatingFusedMultiplyAdd) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    // The offsets 10 and 20 keep the operands independent: the seeds are 1 to 4, 11 to 14 and 21
    // to 24, with no overlap.
    const F16 a = Random<F16>(seed), b = Random<F16>(seed + 10), c = Random<F16>(seed + 20);
    F16 addsub, subadd;
    for (int i = 0; i < 16; ++i) {
      // Negating c is exact, so fma(a, b, -c) is a*b - c with a single rounding. With float
      // arguments the float overload is chosen, which rounds straight to float and can therefore
      // match the lane bit for bit.
      addsub[i] = std::fma(a[i], b[i], i % 2 == 0 ? -c[i] : c[i]);
      subadd[i] = std::fma(a[i], b[i], i % 2 == 0 ? c[i] : -c[i]);
    }
    EXPECT_TRUE(SameBits(Out(_mm512_fmaddsub_ps(In(a), In(b), In(c))), addsub));
    EXPECT_TRUE(SameBits(Out(_mm512_fmsubadd_ps(In(a), In(b), In(c))), subadd));
    const D8 x = Random<D8>(seed), y = Random<D8>(seed + 10), z = Random<D8>(seed + 20);
    D8 addsubD, subaddD, masked;
    for (int i = 0; i < 8; ++i) {
      addsubD[i] = std::fma(x[i], y[i], i % 2 == 0 ? -z[i] : z[i]);
      subaddD[i] = std::fma(x[i], y[i], i % 2 == 0 ? z[i] : -z[i]);
      // 0x5A sets bits 1, 3, 4 and 6. The other lanes must return the first factor x, not zero and
      // not the addend z.
      masked[i] = (0x5A >> i) & 1 ? std::fma(x[i], y[i], z[i]) : x[i];
    }
    EXPECT_TRUE(SameBits(Out(_mm512_fmaddsub_pd(In(x), In(y), In(z))), addsubD));
    EXPECT_TRUE(SameBits(Out(_mm512_fmsubadd_pd(In(x), In(y), In(z))), subaddD));
    EXPECT_TRUE(SameBits(Out(_mm512_mask_fmadd_pd(In(x), 0x5A, In(y), In(z))), masked));
  }
  // (1 + 2^-12)^2 - (1 + 2^-11) is 2^-24 fused and 0 when the product rounds.
  const float u = 1.0f + 0x1p-12f;
  // The exact square is 1 + 2^-11 + 2^-24. The float spacing above 1 is 2^-23, so a separately
  // rounded product is a tie that goes to the even 1 + 2^-11, and subtracting c would leave 0.
  F16 a, c;
  a.fill(u);
  c.fill(1.0f + 0x1p-11f);
  const F16 got = Out(_mm512_fmaddsub_ps(In(a), In(a), In(c)));
  EXPECT_EQ(got[0], 0x1p-24f);
  // Lane 1 adds: the exact sum is 2 + 2^-10 + 2^-24. Floats from 2 to 4 are 2^-22 apart, so the
  // last term is rounded away and 2 + 2^-10 remains.
  EXPECT_EQ(got[1], 2.0f + 0x1p-11f + 0x1p-11f);
  // The same trap in double: the square is 1 + 2^-26 + 2^-54, and the last term is a quarter of
  // the spacing 2^-52, so only a fused operation keeps it.
  const double v = 1.0 + 0x1p-27;
  D8 x, z;
  x.fill(v);
  z.fill(1.0 + 0x1p-26);
  EXPECT_EQ(Out(_mm512_fmaddsub_pd(In(x), In(x), In(z)))[0], 0x1p-54);
  // Lane 1 is read here because fmsubadd subtracts in the odd lanes; lane 0 would hold the sum.
  EXPECT_EQ(Out(_mm512_fmsubadd_pd(In(x), In(x), In(z)))[1], 0x1p-54);
}

// The in-lane permutes and duplications, over several immediates.
TEST_F(AVX512ShimsTest, LanePermutes) {
  const F16 a = Random<F16>(5);
  const D8 x = Random<D8>(6), y = Random<D8>(7);
  const auto permuteModel = [&](int imm) {
    F16 r;
    // 4 * (i / 4) is the start of the 128-bit lane, and the two-bit field i % 4 picks inside it.
    // 0xB1 swaps neighbours, 0x1B reverses each lane, 0x4E swaps its halves and 0x00 repeats its
    // first element.
    for (int i = 0; i < 16; ++i) r[i] = a[4 * (i / 4) + ((imm >> (2 * (i % 4))) & 3)];
    return r;
  };
  EXPECT_TRUE(SameBits(Out(_mm512_permute_ps(In(a), 0xB1)), permuteModel(0xB1)));
  EXPECT_TRUE(SameBits(Out(_mm512_permute_ps(In(a), 0x1B)), permuteModel(0x1B)));
  EXPECT_TRUE(SameBits(Out(_mm512_permute_ps(In(a), 0x4E)), permuteModel(0x4E)));
  EXPECT_TRUE(SameBits(Out(_mm512_permute_ps(In(a), 0x00)), permuteModel(0x00)));
  F16 ldup, hdup;
  for (int i = 0; i < 16; ++i) {
    ldup[i] = a[i - i % 2];
    hdup[i] = a[i - i % 2 + 1];
  }
  EXPECT_TRUE(SameBits(Out(_mm512_moveldup_ps(In(a))), ldup));
  EXPECT_TRUE(SameBits(Out(_mm512_movehdup_ps(In(a))), hdup));

  const auto permutePd = [&](int imm) {
    D8 r;
    // Each element has its own immediate bit. 0x55 swaps every pair and 0xFF duplicates the odd
    // elements, while 0xA6 swaps only elements 2 and 3, so an implementation that reused the first
    // pair's bits would fail.
    for (int i = 0; i < 8; ++i) r[i] = x[2 * (i / 2) + ((imm >> i) & 1)];
    return r;
  };
  EXPECT_TRUE(SameBits(Out(_mm512_permute_pd(In(x), 0x55)), permutePd(0x55)));
  EXPECT_TRUE(SameBits(Out(_mm512_permute_pd(In(x), 0xFF)), permutePd(0xFF)));
  EXPECT_TRUE(SameBits(Out(_mm512_permute_pd(In(x), 0xA6)), permutePd(0xA6)));
  D8 dup;
  for (int i = 0; i < 8; ++i) dup[i] = x[i - i % 2];
  EXPECT_TRUE(SameBits(Out(_mm512_movedup_pd(In(x))), dup));

  const auto shufflePd = [&](int imm) {
    D8 r;
    // For 0x96 the result is x0, y1, x3, y2, x5, y4, x6, y7: even positions come from x, odd ones
    // from y, and the pick differs between pairs.
    for (int j = 0; j < 4; ++j) {
      r[2 * j] = x[2 * j + ((imm >> (2 * j)) & 1)];
      r[2 * j + 1] = y[2 * j + ((imm >> (2 * j + 1)) & 1)];
    }
    return r;
  };
  EXPECT_TRUE(SameBits(Out(_mm512_shuffle_pd(In(x), In(y), 0x00)), shufflePd(0x00)));
  EXPECT_TRUE(SameBits(Out(_mm512_shuffle_pd(In(x), In(y), 0xFF)), shufflePd(0xFF)));
  EXPECT_TRUE(SameBits(Out(_mm512_shuffle_pd(In(x), In(y), 0x96)), shufflePd(0x96)));

  const auto quads = [&](int imm) {
    D8 r;
    // One immediate serves both 256-bit halves, and no element crosses between them: 0x4E gives
    // x2, x3, x0, x1, then x6, x7, x4, x5.
    for (int i = 0; i < 8; ++i) r[i] = x[4 * (i / 4) + ((imm >> (2 * (i % 4))) & 3)];
    return r;
  };
  EXPECT_TRUE(SameBits(Out(_mm512_permutex_pd(In(x), 0x4E)), quads(0x4E)));
  EXPECT_TRUE(SameBits(Out(_mm512_permutex_pd(In(x), 0x1B)), quads(0x1B)));
  // The 128-bit block shuffles: blocks 0 and 1 from a, 2 and 3 from b.
  const auto blocks = [&](int imm) {
    D8 r;
    for (int j = 0; j < 4; ++j) {
      const D8& from = j < 2 ? x : y;
      const int pick = (imm >> (2 * j)) & 3;
      r[2 * j] = from[2 * pick];
      r[2 * j + 1] = from[2 * pick + 1];
    }
    return r;
  };
  // 0x44 joins the low halves of x and y, 0xEE the high halves, 0x88 the even blocks and 0xDD the
  // odd ones. 0x1B picks blocks 3 and 2 of x, then 1 and 0 of y.
  for (const int imm : {0x44, 0xEE, 0x88, 0xDD, 0x1B}) {
    EXPECT_TRUE(SameBits(Out(_mm512_shuffle_f64x2(In(x), In(y), imm)), blocks(imm))) << imm;
    // The casts only reinterpret bits and the shuffle only moves them, so the double model also
    // serves the float and integer forms.
    EXPECT_TRUE(SameBits(Out(_mm512_castps_pd(_mm512_shuffle_f32x4(
                             _mm512_castpd_ps(In(x)), _mm512_castpd_ps(In(y)), imm))),
                         blocks(imm)))
        << imm;
    EXPECT_TRUE(SameBits(Out(_mm512_castsi512_pd(_mm512_shuffle_i64x2(
                             _mm512_castpd_si512(In(x)), _mm512_castpd_si512(In(y)), imm))),
                         blocks(imm)))
        << imm;
  }
  // 0x39 rotates each half down by one element: x1, x2, x3, x0. The copy into I8 gives the
  // expected bits the integer type that Out returns.
  const D8 q = quads(0x39);
  I8 qi;
  std::memcpy(qi.data(), q.data(), sizeof q);
  EXPECT_TRUE(SameBits(Out(_mm512_permutex_epi64(_mm512_castpd_si512(In(x)), 0x39)), qi));
}

// Gathers read base + index * scale bytes with sign-extended indices; the
// masked forms keep src in the clear lanes and read nothing there.
TEST_F(AVX512ShimsTest, Gathers) {
  std::array<double, 40> table;
  // The entries are distinct and exact in binary, so a read from a wrong index always shows up as
  // different bits.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = 0.5 * static_cast<double>(i) - 3.0;
  const double* mid = table.data() + 20;  // negative indices reach below it
  // Indices must stay within -20 to 19 around mid. Both ends are used, and the repeated 5 checks
  // that two lanes may read the same element.
  const std::int32_t idx32[8] = {3, -7, 0, 19, -20, 5, 5, 11};
  const __m256i i32 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(idx32));
  const std::int64_t idx64[8] = {-1, 2, 17, -19, 0, 4, 8, -3};
  const __m512i i64 = _mm512_loadu_si512(idx64);
  D8 want32, want64, wantMasked;
  const D8 src = Random<D8>(9);
  for (int i = 0; i < 8; ++i) {
    want32[i] = mid[idx32[i]];
    want64[i] = mid[idx64[i]];
    // 0xA5 selects lanes 0, 2, 5 and 7.
    wantMasked[i] = (0xA5 >> i) & 1 ? mid[idx32[i]] : src[i];
  }
  EXPECT_TRUE(SameBits(Out(_mm512_i32gather_pd(i32, mid, 8)), want32));
  EXPECT_TRUE(SameBits(Out(_mm512_i64gather_pd(i64, mid, 8)), want64));
  EXPECT_TRUE(SameBits(Out(_mm512_mask_i32gather_pd(In(src), 0xA5, i32, mid, 8)), wantMasked));
  // The integer gathers fetch the same eight bytes per lane, so their results are compared as
  // doubles against the same expectations.
  EXPECT_TRUE(SameBits(Out(_mm512_castsi512_pd(_mm512_i32gather_epi64(i32, mid, 8))), want32));
  EXPECT_TRUE(SameBits(Out(_mm512_castsi512_pd(_mm512_i64gather_epi64(i64, mid, 8))), want64));
  // Scale 4 over 64-bit elements: every index counts half an element.
  const std::int32_t even32[8] = {0, 2, -4, 6, 8, -10, 12, 14};
  D8 wantScaled;
  // At scale 4 the index -10 means 40 bytes below mid, which is mid[-5]. All indices are even, so
  // each read falls on a whole double and the division is exact.
  for (int i = 0; i < 8; ++i) wantScaled[i] = mid[even32[i] / 2];
  EXPECT_TRUE(SameBits(
      Out(_mm512_i32gather_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(even32)), mid,
                              4)),
      wantScaled));
  D8 wantMasked64;
  for (int i = 0; i < 8; ++i) wantMasked64[i] = (0x3C >> i) & 1 ? mid[idx64[i]] : src[i];
  EXPECT_TRUE(SameBits(Out(_mm512_mask_i64gather_pd(In(src), 0x3C, i64, mid, 8)), wantMasked64));

  std::array<float, 40> floats;
  for (std::size_t i = 0; i < floats.size(); ++i) floats[i] = 0.25f * static_cast<float>(i) + 1;
  const float* fmid = floats.data() + 20;
  std::int32_t idx16[16];
  // The values run from -20 to at most 18, inside the table. As 7 and 39 share no factor, the
  // sixteen indices are all different.
  for (int i = 0; i < 16; ++i) idx16[i] = (i * 7) % 39 - 20;
  const __m512i i16 = _mm512_loadu_si512(idx16);
  F16 wantF, wantFMasked;
  const F16 fsrc = Random<F16>(10);
  for (int i = 0; i < 16; ++i) {
    wantF[i] = fmid[idx16[i]];
    // 0x0FF0 selects lanes 4 to 11, across the middle of the vector, so a mask cut to eight bits
    // would lose lanes 8 to 11.
    wantFMasked[i] = (0x0FF0 >> i) & 1 ? fmid[idx16[i]] : fsrc[i];
  }
  EXPECT_TRUE(SameBits(Out(_mm512_i32gather_ps(i16, fmid, 4)), wantF));
  EXPECT_TRUE(SameBits(Out(_mm512_castsi512_ps(_mm512_i32gather_epi32(i16, fmid, 4))), wantF));
  EXPECT_TRUE(
      SameBits(Out(_mm512_mask_i32gather_ps(In(fsrc), 0x0FF0, i16, fmid, 4)), wantFMasked));
}

// Masked loads and stores touch only the set lanes; the widening keeps the
// sign.
TEST_F(AVX512ShimsTest, MaskedMemoryAndWidening) {
  const F16 a = Random<F16>(11), src = Random<F16>(12);
  F16 zeroed, merged, stored = src;
  // 0x8421 selects lanes 0, 5, 10 and 15, one in each 128-bit block at a different position.
  // 0x00F3 stores lanes 0, 1 and 4 to 7.
  for (int i = 0; i < 16; ++i) {
    zeroed[i] = (0x8421 >> i) & 1 ? a[i] : 0.0f;
    merged[i] = (0x8421 >> i) & 1 ? a[i] : src[i];
    if ((0x00F3 >> i) & 1) stored[i] = a[i];
  }
  EXPECT_TRUE(SameBits(Out(_mm512_maskz_loadu_ps(0x8421, a.data())), zeroed));
  EXPECT_TRUE(SameBits(Out(_mm512_mask_loadu_ps(In(src), 0x8421, a.data())), merged));
  // The destination starts as src, so a write to a lane with a clear bit would be noticed.
  F16 mem = src;
  _mm512_mask_storeu_ps(mem.data(), 0x00F3, In(a));
  EXPECT_TRUE(SameBits(mem, stored));

  const D8 x = Random<D8>(13), y = Random<D8>(14);
  D8 zeroedD, mergedD, storedD = y;
  for (int i = 0; i < 8; ++i) {
    zeroedD[i] = (0x96 >> i) & 1 ? x[i] : 0.0;
    mergedD[i] = (0x96 >> i) & 1 ? x[i] : y[i];
    if ((0x0F >> i) & 1) storedD[i] = x[i];
  }
  EXPECT_TRUE(SameBits(Out(_mm512_maskz_loadu_pd(0x96, x.data())), zeroedD));
  EXPECT_TRUE(SameBits(Out(_mm512_mask_loadu_pd(In(y), 0x96, x.data())), mergedD));
  D8 memD = y;
  _mm512_mask_storeu_pd(memD.data(), 0x0F, In(x));
  EXPECT_TRUE(SameBits(memD, storedD));

  // The smallest 32-bit integer is written as a difference because 2147483648 does not fit in int.
  // Zero extension would turn -1 into 4294967295, so the negative entries tell the two widenings
  // apart.
  const std::int32_t narrow[8] = {-1, 2, -2147483647 - 1, 2147483647, 0, -5, 7, -100000};
  I8 wide;
  for (int i = 0; i < 8; ++i) wide[i] = narrow[i];
  EXPECT_TRUE(SameBits(
      Out(_mm512_cvtepi32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(narrow)))),
      wide));
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
