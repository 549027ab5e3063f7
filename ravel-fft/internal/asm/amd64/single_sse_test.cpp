// The single-precision SSE kernels through their portable entry points: the
// fixed-size pairs of 4 to 32768 points and the generic radix-2 pairs, run
// natively at their level (sse2 or sse3) against the long-double reference;
// the twiddle entries each pair reads; the refusals; the registry rows and
// the plans that reach them under the sse2 and sse3 feature sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ravel-fft/fft.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_testing.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/codelet_selection.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

namespace fs = cpu::testutil;
using Member = fixedtest::Member<Complex64>;
using Reads = std::function<bool(std::size_t)>;
using Out64 = std::span<Complex64>;
using In64 = std::span<const Complex64>;

// Set(entries): the predicate of a set of twiddle entries.
Reads Set(std::set<std::size_t> entries) {
  return [e = std::move(entries)](std::size_t k) { return e.contains(k); };
}
std::set<std::size_t> Range(std::size_t a, std::size_t b) {
  std::set<std::size_t> s;
  for (std::size_t k = a; k <= b; ++k) s.insert(k);
  return s;
}
std::set<std::size_t> Union(std::set<std::size_t> a, const std::set<std::size_t>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The entries a radix-r stage of span s reads in an n-point transform:
// q j n/(r s) for q = 1 .. r-1 and j < s (j = 0 included).
std::set<std::size_t> StageReads(std::size_t n, std::size_t r, std::size_t s) {
  std::set<std::size_t> e;
  for (std::size_t j = 0; j < s; ++j) {
    for (std::size_t q = 1; q < r; ++q) e.insert(q * j * n / (r * s));
  }
  return e;
}
// Radix-4 stages at spans 4, 16, ... below end.
std::set<std::size_t> Radix4Reads(std::size_t n, std::size_t end) {
  std::set<std::size_t> e;
  for (std::size_t s = 4; s < end; s *= 4) e = Union(e, StageReads(n, 4, s));
  return e;
}

// The 32768-point pair with the table its adapters pass.
bool Forward32768(Out64 d, In64 s, In64 w, Out64 x) {
  return ForwardSSE3Size32768Radix4Then2Complex64Asm(d, s, w, x,
                                                     kernels::bitrevSize32768Radix4Then2);
}
bool Inverse32768(Out64 d, In64 s, In64 w, Out64 x) {
  return InverseSSE3Size32768Radix4Then2Complex64Asm(d, s, w, x,
                                                     kernels::bitrevSize32768Radix4Then2);
}

// SSEMember: a pair and the feature set whose instructions it needs.
struct SSEMember {
  Member m;
  cpu::Features level;
};

std::vector<SSEMember> Members() {
  const cpu::Features sse2 = fs::SSE2Features(), sse3 = fs::SSE3Features();
  auto r4 = [](std::size_t n) { return Set(Radix4Reads(n, n)); };
  auto r4t2 = [](std::size_t n) { return Set(Union(Radix4Reads(n, n / 2), Range(0, n / 2 - 1))); };
  return {
      {{"Size4Radix4", ForwardSSE2Size4Radix4Complex64Asm, InverseSSE2Size4Radix4Complex64Asm, 4,
        Set({})},
       sse2},
      {{"Size8Radix2", ForwardSSE3Size8Radix2Complex64Asm, InverseSSE3Size8Radix2Complex64Asm, 8,
        Set({1, 2, 3})},
       sse3},
      {{"Size8Radix4", ForwardSSE3Size8Radix4Complex64Asm, InverseSSE3Size8Radix4Complex64Asm, 8,
        Set({1, 2, 3})},
       sse3},
      {{"Size8Radix8", ForwardSSE3Size8Radix8Complex64Asm, InverseSSE3Size8Radix8Complex64Asm, 8,
        Set({0, 1, 2, 3})},
       sse3},
      {{"Size16Radix16", ForwardSSE3Size16Radix16Complex64Asm,
        InverseSSE3Size16Radix16Complex64Asm, 16, Set({0, 1, 2, 3, 4, 6})},
       sse3},
      {{"Size16Radix2", ForwardSSE3Size16Radix2Complex64Asm, InverseSSE3Size16Radix2Complex64Asm,
        16, Set({1, 2, 3, 5, 6, 7})},
       sse3},
      {{"Size16Radix4", ForwardSSE3Size16Radix4Complex64Asm, InverseSSE3Size16Radix4Complex64Asm,
        16, Set({0, 1, 2, 3, 4, 6, 9})},
       sse3},
      {{"Size32Radix2", ForwardSSE3Size32Radix2Complex64Asm, InverseSSE3Size32Radix2Complex64Asm,
        32, Set(Union(Range(1, 7), Range(9, 15)))},
       sse3},
      {{"Size32Radix32", ForwardSSE3Size32Radix32Complex64Asm,
        InverseSSE3Size32Radix32Complex64Asm, 32,
        Set(Union(Range(0, 10), {12, 14, 15, 18, 21}))},
       sse3},
      {{"Size32Radix4Then2", ForwardSSE3Size32Radix4Then2Complex64Asm,
        InverseSSE3Size32Radix4Then2Complex64Asm, 32, Set(Union(Range(0, 15), {18}))},
       sse3},
      {{"Size64Radix2", ForwardSSE3Size64Radix2Complex64Asm, InverseSSE3Size64Radix2Complex64Asm,
        64, Set(Range(0, 31))},
       sse3},
      {{"Size64Radix4", ForwardSSE3Size64Radix4Complex64Asm, InverseSSE3Size64Radix4Complex64Asm,
        64, r4(64)},
       sse3},
      {{"Size128Radix2", ForwardSSE3Size128Radix2Complex64Asm,
        InverseSSE3Size128Radix2Complex64Asm, 128, Set(Range(0, 63))},
       sse3},
      {{"Size128Radix4Then2", ForwardSSE3Size128Radix4Then2Complex64Asm,
        InverseSSE3Size128Radix4Then2Complex64Asm, 128, r4t2(128)},
       sse3},
      {{"Size256Radix2", ForwardSSE3Size256Radix2Complex64Asm,
        InverseSSE3Size256Radix2Complex64Asm, 256, Set(Range(0, 127))},
       sse3},
      {{"Size256Radix4", ForwardSSE3Size256Radix4Complex64Asm,
        InverseSSE3Size256Radix4Complex64Asm, 256, r4(256)},
       sse3},
      {{"Size512Radix2", ForwardSSE3Size512Radix2Complex64Asm,
        InverseSSE3Size512Radix2Complex64Asm, 512, Set(Range(0, 255))},
       sse3},
      {{"Size512Radix4Then2", ForwardSSE3Size512Radix4Then2Complex64Asm,
        InverseSSE3Size512Radix4Then2Complex64Asm, 512, r4t2(512)},
       sse3},
      {{"Size1024Radix4", ForwardSSE3Size1024Radix4Complex64Asm,
        InverseSSE3Size1024Radix4Complex64Asm, 1024, r4(1024)},
       sse3},
      {{"Size2048Radix4Then2", ForwardSSE3Size2048Radix4Then2Complex64Asm,
        InverseSSE3Size2048Radix4Then2Complex64Asm, 2048, r4t2(2048)},
       sse3},
      {{"Size4096Radix4", ForwardSSE3Size4096Radix4Complex64Asm,
        InverseSSE3Size4096Radix4Complex64Asm, 4096, r4(4096)},
       sse3},
      {{"Size8192Radix4Then2", ForwardSSE3Size8192Radix4Then2Complex64Asm,
        InverseSSE3Size8192Radix4Then2Complex64Asm, 8192, r4t2(8192)},
       sse3},
      {{"Size16384Radix4", ForwardSSE3Size16384Radix4Complex64Asm,
        InverseSSE3Size16384Radix4Complex64Asm, 16384, r4(16384)},
       sse3},
      {{"Size32768Radix4Then2", Forward32768, Inverse32768, 32768, r4t2(32768)}, sse3},
  };
}

// MaxRelativeError(got, want): the largest |got - want| over the largest
// |want|.
long double MaxRelativeError(std::span<const Complex64> got,
                             std::span<const testutil::LongComplex> want) {
  long double err = 0, mag = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    const testutil::LongComplex g(got[k].real(), got[k].imag());
    err = std::max(err, std::abs(g - want[k]));
    mag = std::max(mag, std::abs(want[k]));
  }
  return err / mag;
}

class SingleSSEFixedTest : public ::testing::TestWithParam<SSEMember> {
 protected:
  void SetUp() override {
    if (!fixedtest::Runs(GetParam().level)) {
      GTEST_SKIP() << "this processor lacks the instruction set of " << GetParam().m.name;
    }
  }
  const Member& m() const { return GetParam().m; }
};

INSTANTIATE_TEST_SUITE_P(Members, SingleSSEFixedTest, ::testing::ValuesIn(Members()),
                         [](const auto& info) { return std::string(info.param.m.name); });

TEST_P(SingleSSEFixedTest, MatchesTheReferenceInAndOutOfPlace) {
  fixedtest::ExpectMatchesReference(m());
}

// The largest output error stays below 2e-7 of the largest output
// magnitude, both directions.
TEST_P(SingleSSEFixedTest, LargestErrorWithinTwoTenMillionths) {
  const std::size_t n = m().n;
  const std::vector<Complex64> src = testutil::Noise<Complex64>(n, 11);
  const std::vector<Complex64> twiddle = testutil::TwiddleTable<Complex64>(n);
  for (bool inverse : {false, true}) {
    std::vector<Complex64> dst(n), scratch(n);
    ASSERT_TRUE((inverse ? m().inverse : m().forward)(dst, src, twiddle, scratch));
    EXPECT_LT(MaxRelativeError(dst, testutil::NoiseReference(n, inverse, 11)), 2e-7L)
        << (inverse ? "inverse" : "forward");
  }
}

TEST_P(SingleSSEFixedTest, ReadsOnlyItsTwiddleEntries) {
  fixedtest::ExpectReadsExactlyItsTwiddles(m());
}

// Each of the four arrays one short, and a source one too long: false, and
// nothing written.
TEST_P(SingleSSEFixedTest, RefusesWrongLengthsBeforeWriting) { fixedtest::ExpectRefusals(m()); }

TEST_P(SingleSSEFixedTest, ImpulseIsExact) { fixedtest::ExpectExactImpulse(m()); }

TEST_P(SingleSSEFixedTest, AllocatesNothingOnASmallStack) {
  fixedtest::ExpectNoAllocationOnASmallStack(m());
}

// Out of place scratch keeps its bytes (but the 32-point radix-32 pair
// parks its columns there); in place it is the work buffer (but the 4-point
// pair holds everything in registers).
TEST_P(SingleSSEFixedTest, ScratchIsTheWorkBufferOnlyInPlace) {
  const std::size_t n = m().n;
  const Complex64 marker(7.25f, -3.5f);
  const std::vector<Complex64> twiddle = testutil::TwiddleTable<Complex64>(n);
  const std::string name = m().name;
  for (const auto fn : {m().forward, m().inverse}) {
    std::vector<Complex64> src = testutil::Noise<Complex64>(n, 5), dst(n), scratch(n, marker);
    ASSERT_TRUE(fn(dst, src, twiddle, scratch));
    EXPECT_EQ(scratch == std::vector<Complex64>(n, marker), name != "Size32Radix32");
    ASSERT_TRUE(fn(src, src, twiddle, scratch));
    EXPECT_EQ(src, dst);
    EXPECT_EQ(scratch == dst, name != "Size4Radix4" && name != "Size16Radix16" &&
                                  name != "Size32Radix32");
  }
}

// The 32768-point pair also refuses a table one short, writing nothing; the
// table its adapters pass follows the radix-4-then-2 rule: with j = d0 +
// 4 d1 + ... + 4^6 d6 + 16384 b, entry j is b + 2 (d6 + 4 d5 + ... + 4^6 d0).
TEST(SingleSSE32768Test, TableRuleAndShortTable) {
  constexpr std::size_t n = 32768;
  const auto& table = kernels::bitrevSize32768Radix4Then2;
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t digits = j % 16384, reversed = 0;
    for (int d = 0; d < 7; ++d, digits /= 4) reversed = reversed * 4 + digits % 4;
    ASSERT_EQ(table[j], static_cast<std::int64_t>(j / 16384 + 2 * reversed)) << j;
  }
  const Complex64 marker(7.25f, -3.5f);
  const std::vector<Complex64> src = testutil::Noise<Complex64>(n, 3);
  const std::vector<Complex64> twiddle = testutil::TwiddleTable<Complex64>(n);
  std::vector<Complex64> dst(n, marker), scratch(n, marker);
  const std::span<const std::int64_t> shortTable = std::span(table).first(n - 1);
  EXPECT_FALSE(ForwardSSE3Size32768Radix4Then2Complex64Asm(dst, src, twiddle, scratch, shortTable));
  EXPECT_FALSE(InverseSSE3Size32768Radix4Then2Complex64Asm(dst, src, twiddle, scratch, shortTable));
  EXPECT_EQ(dst, std::vector<Complex64>(n, marker));
  EXPECT_EQ(scratch, std::vector<Complex64>(n, marker));
}

// ---------------------------------------------------------------------------
// The generic radix-2 pairs

struct GenericPair {
  const char* name;
  fftypes::CodeletFunc<Complex64> forward;
  fftypes::CodeletFunc<Complex64> inverse;
  cpu::Features level;
};

class SingleSSEGenericTest : public ::testing::TestWithParam<GenericPair> {
 protected:
  void SetUp() override {
    if (!fixedtest::Runs(GetParam().level)) {
      GTEST_SKIP() << "this processor lacks the instruction set of " << GetParam().name;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(
    Pairs, SingleSSEGenericTest,
    ::testing::Values(GenericPair{"SSE2", ForwardSSE2Complex64Asm, InverseSSE2Complex64Asm,
                                  fs::SSE2Features()},
                      GenericPair{"SSE3", ForwardSSE3Complex64Asm, InverseSSE3Complex64Asm,
                                  fs::SSE3Features()}),
    [](const auto& info) { return std::string(info.param.name); });

// Every power of two 2 to 16384 (1 a copy), both directions, in and out of
// place, against the reference.
TEST_P(SingleSSEGenericTest, EveryPowerOfTwoMatchesTheReference) {
  const GenericPair& p = GetParam();
  for (std::size_t n = 1; n <= 16384; n *= 2) {
    SCOPED_TRACE(n);
    for (bool inverse : {false, true}) {
      for (bool inPlace : {false, true}) {
        EXPECT_TRUE(testutil::CheckTransform<Complex64>(inverse ? p.inverse : p.forward, n, inverse,
                                                        inPlace));
      }
    }
  }
}

// n = 0 true with empty arrays; n = 1 copied without scaling, refused with
// an empty scratch; other lengths and short arrays refused, nothing written;
// out of place scratch keeps its bytes.
TEST_P(SingleSSEGenericTest, EdgeLengthsAndRefusals) {
  const GenericPair& p = GetParam();
  const Complex64 marker(7.25f, -3.5f);
  for (const auto fn : {p.forward, p.inverse}) {
    EXPECT_TRUE(fn({}, {}, {}, {}));
    const std::vector<Complex64> one = {Complex64(3.0f, -2.0f)};
    std::vector<Complex64> dst(1), scratch(1);
    ASSERT_TRUE(fn(dst, one, one, scratch));
    EXPECT_EQ(dst, one);
    dst = {marker};
    EXPECT_FALSE(fn(dst, one, one, {}));
    EXPECT_EQ(dst[0], marker);
    for (std::size_t n : {3u, 12u, 384u, 1000u}) {
      const std::vector<Complex64> src = testutil::Noise<Complex64>(n, 1);
      std::vector<Complex64> d(n, marker), x(n, marker);
      EXPECT_FALSE(fn(d, src, src, x)) << n;
      EXPECT_EQ(d, std::vector<Complex64>(n, marker));
    }
    EXPECT_TRUE(testutil::CheckRefusals<Complex64>(fn, 64));
    // A twiddle table of n/2 entries is refused although no more is read.
    const std::vector<Complex64> src = testutil::Noise<Complex64>(64, 1);
    const std::vector<Complex64> twiddle = testutil::TwiddleTable<Complex64>(64);
    std::vector<Complex64> d(64, marker), x(64, marker);
    EXPECT_FALSE(fn(d, src, std::span(twiddle).first(32), x));
    EXPECT_EQ(d, std::vector<Complex64>(64, marker));
    ASSERT_TRUE(fn(d, src, twiddle, x));
    EXPECT_EQ(x, std::vector<Complex64>(64, marker));
  }
}

// ---------------------------------------------------------------------------
// The registry rows and the plans under the sse2 and sse3 feature sets

// Under sse2 and sse3 every registered size looks up the selection table's
// row, and the fast and general plans of that size take it and transform
// correctly on this processor; single precision with SSE2 and without SSE3
// has only the 4-point SSE row.
TEST(SingleSSERowsTest, PlansUnderTheSSEFeatureSetsTakeTheTableRows) {
  for (const auto& [name, features] : {fs::NamedFeatures{"sse2", fs::SSE2Features()},
                                       fs::NamedFeatures{"sse3", fs::SSE3Features()}}) {
    SCOPED_TRACE(name);
    if (!fs::ProcessorRuns(features)) {
      std::printf("[ skipped  ] feature set %s: this processor lacks it\n", name.c_str());
      continue;
    }
    const cpu::ScopedFeaturesForTesting scoped(features);
    for (const testutil::Winner& w : testutil::ExpectedWinners(name)) {
      SCOPED_TRACE(w.n);
      if (w.n == 384) continue;  // no fast plan of 384 points
      auto fast = NewFastPlan<Complex64>(w.n);
      auto plan = NewPlan<Complex64>(w.n);
      ASSERT_TRUE(fast.has_value());
      ASSERT_TRUE(plan.has_value());
      const registry::CodeletEntry64* row = registry::Registry64().Lookup(w.n, features);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->Signature, w.single);
      const bool sseRow = row->SIMDLevel != registry::SIMDLevel::kGeneric;
      EXPECT_EQ(sseRow, name == "sse3" ? w.n != 384 && w.n != 65536 : w.n == 4);
      EXPECT_EQ(fast->Algorithm(), w.single);
      EXPECT_EQ(plan->Algorithm(), w.single);
      const std::size_t n = static_cast<std::size_t>(w.n);
      const std::vector<Complex64> in = testutil::Noise<Complex64>(n, 9);
      std::vector<Complex64> out(n), back(n), out2(n);
      fast->Forward(out, in);
      fast->Inverse(back, out);
      ASSERT_TRUE(plan->Forward(out2, in).has_value());
      const auto& want = testutil::NoiseReference(n, false, 9);
      EXPECT_LE(testutil::RelativeRMSError(out, want), testutil::RMSTolerance<Complex64>(n));
      EXPECT_LE(testutil::RelativeRMSError(out2, want), testutil::RMSTolerance<Complex64>(n));
      EXPECT_LE(testutil::RelativeRMSError(back, testutil::Widen(std::span<const Complex64>(in))),
                testutil::RMSTolerance<Complex64>(n));
    }
    // Lengths without a codelet row run the engines' paths of the level.
    for (std::size_t n : {std::size_t{2}, std::size_t{1} << 17}) {
      SCOPED_TRACE(n);
      auto plan = NewPlan<Complex64>(static_cast<std::int64_t>(n));
      ASSERT_TRUE(plan.has_value());
      const std::vector<Complex64> in = testutil::Noise<Complex64>(n, 9);
      std::vector<Complex64> out(n);
      ASSERT_TRUE(plan->Forward(out, in).has_value());
      EXPECT_LE(testutil::RelativeRMSError(out, testutil::NoiseReference(n, false, 9)),
                testutil::RMSTolerance<Complex64>(n));
    }
  }
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
