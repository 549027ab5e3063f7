// The double-precision SSE2 fixed-size kernels of 4 to 32768 points, run
// natively: every member, both directions, in and out of place against the
// long-double reference; the twiddle entries each member reads; the
// refusals (every length, the 32768-point index table too); where each
// member writes scratch. The generic double-precision SSE2 pair declines
// everything. Plans under the sse2 and sse3 feature sets take these kernels.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ravel-fft/fft.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_testing.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/kernels/permutation_tables.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/codelet_selection.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using Member = fixedtest::Member<Complex128>;
using Reads = std::function<bool(std::size_t)>;

Reads Below(std::size_t n) {
  return [n](std::size_t k) { return k < n; };
}

Reads Only(std::vector<std::size_t> entries) {
  return [entries](std::size_t k) {
    for (std::size_t e : entries) {
      if (e == k) return true;
    }
    return false;
  };
}

// StageReads(n, then2): the entries the radix-4 stages of spans 4, 16, ...
// read (q j n/(4s) for q = 1 to 3, j < s, every span s >= 4 below n, or
// below n/2 with a last radix-2 stage, which reads the n/2 entries below
// n/2).
Reads StageReads(std::size_t n, bool then2) {
  auto read = std::make_shared<std::vector<bool>>(n, false);
  const std::size_t end = then2 ? n / 2 : n;
  for (std::size_t s = 4; s < end; s *= 4) {
    const std::size_t t = n / (4 * s);
    for (std::size_t j = 0; j < s; ++j) {
      for (std::size_t q = 1; q <= 3; ++q) (*read)[q * j * t] = true;
    }
  }
  if (then2) {
    for (std::size_t k = 0; k < n / 2; ++k) (*read)[k] = true;
  }
  return [read](std::size_t k) { return k < read->size() && (*read)[k]; };
}

// Case: a member, and whether its inverse writes scratch on every call (the
// 8-point inverses keep their unscaled results there).
struct Case {
  Member m;
  bool inverseAlwaysUsesScratch = false;
};

std::vector<Case> Cases() {
  return {
      {{"Size4Radix4", ForwardSSE2Size4Radix4Complex128Asm, InverseSSE2Size4Radix4Complex128Asm,
        4, Only({}), false}},
      {{"Size8Radix2", ForwardSSE2Size8Radix2Complex128Asm, InverseSSE2Size8Radix2Complex128Asm,
        8, Only({1, 3}), false},
       true},
      {{"Size8Radix4", ForwardSSE2Size8Radix4Complex128Asm, InverseSSE2Size8Radix4Complex128Asm,
        8, Only({1, 2, 3}), true},
       true},
      {{"Size8Radix8", ForwardSSE2Size8Radix8Complex128Asm, InverseSSE2Size8Radix8Complex128Asm,
        8, Only({1, 3}), false},
       true},
      {{"Size16Radix2", ForwardSSE2Size16Radix2Complex128Asm,
        InverseSSE2Size16Radix2Complex128Asm, 16, Below(8)}},
      {{"Size16Radix4", ForwardSSE2Size16Radix4Complex128Asm,
        InverseSSE2Size16Radix4Complex128Asm, 16, Only({0, 1, 2, 3, 4, 6, 9})}},
      {{"Size32Radix2", ForwardSSE2Size32Radix2Complex128Asm,
        InverseSSE2Size32Radix2Complex128Asm, 32, Below(16)}},
      {{"Size32Radix4Then2", ForwardSSE2Size32Radix4Then2Complex128Asm,
        InverseSSE2Size32Radix4Then2Complex128Asm, 32,
        [](std::size_t k) { return k < 16 || k == 18; }}},
      {{"Size64Radix2", ForwardSSE2Size64Radix2Complex128Asm,
        InverseSSE2Size64Radix2Complex128Asm, 64, Below(32)}},
      {{"Size64Radix4", ForwardSSE2Size64Radix4Complex128Asm,
        InverseSSE2Size64Radix4Complex128Asm, 64, StageReads(64, false)}},
      {{"Size128Radix2", ForwardSSE2Size128Radix2Complex128Asm,
        InverseSSE2Size128Radix2Complex128Asm, 128, Below(64)}},
      {{"Size128Radix4Then2", ForwardSSE2Size128Radix4Then2Complex128Asm,
        InverseSSE2Size128Radix4Then2Complex128Asm, 128, Below(64)}},
      {{"Size256Radix2", ForwardSSE2Size256Radix2Complex128Asm,
        InverseSSE2Size256Radix2Complex128Asm, 256, Below(128)}},
      {{"Size256Radix4", ForwardSSE2Size256Radix4Complex128Asm,
        InverseSSE2Size256Radix4Complex128Asm, 256, StageReads(256, false)}},
      {{"Size512Radix2", ForwardSSE2Size512Radix2Complex128Asm,
        InverseSSE2Size512Radix2Complex128Asm, 512, Below(256)}},
      {{"Size512Radix4Then2", ForwardSSE2Size512Radix4Then2Complex128Asm,
        InverseSSE2Size512Radix4Then2Complex128Asm, 512, StageReads(512, true)}},
      {{"Size1024Radix4", ForwardSSE2Size1024Radix4Complex128Asm,
        InverseSSE2Size1024Radix4Complex128Asm, 1024, StageReads(1024, false)}},
      {{"Size2048Radix4Then2", ForwardSSE2Size2048Radix4Then2Complex128Asm,
        InverseSSE2Size2048Radix4Then2Complex128Asm, 2048, StageReads(2048, true)}},
      {{"Size4096Radix4", ForwardSSE2Size4096Radix4Complex128Asm,
        InverseSSE2Size4096Radix4Complex128Asm, 4096, StageReads(4096, false)}},
      {{"Size8192Radix4Then2", ForwardSSE2Size8192Radix4Then2Complex128Asm,
        InverseSSE2Size8192Radix4Then2Complex128Asm, 8192, StageReads(8192, true)}},
      {{"Size16384Radix4", ForwardSSE2Size16384Radix4Complex128Asm,
        InverseSSE2Size16384Radix4Complex128Asm, 16384, StageReads(16384, false)}},
      // Through the codelet adapters, which pass the permutation table.
      {{"Size32768Radix4Then2", kernels::forwardDIT32768Radix4Then2SSE2Complex128,
        kernels::inverseDIT32768Radix4Then2SSE2Complex128, 32768, StageReads(32768, true)}},
  };
}

class FixedDoubleSSE2Test : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Members, FixedDoubleSSE2Test, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.m.name); });

TEST_P(FixedDoubleSSE2Test, MatchesTheReferenceInAndOutOfPlace) {
  fixedtest::ExpectMatchesReference(GetParam().m);
}

TEST_P(FixedDoubleSSE2Test, ReadsOnlyItsTwiddleEntries) {
  fixedtest::ExpectReadsExactlyItsTwiddles(GetParam().m);
}

// Every member refuses each array one short (a scratch of N - 1 also where
// the member would not use it) and a source one too long, writing nothing.
TEST_P(FixedDoubleSSE2Test, RefusesWrongLengthsBeforeWriting) {
  fixedtest::ExpectRefusals(GetParam().m);
}

// Out of place scratch keeps its bytes, except under the 8-point inverses;
// in place only the members with a work buffer (and those inverses) write
// it, and every member gives the out-of-place result bit for bit.
TEST_P(FixedDoubleSSE2Test, ScratchOnlyWhereTheMemberUsesIt) {
  const Case& c = GetParam();
  const Member& m = c.m;
  const Complex128 marker(7.25, -3.5);
  const std::vector<Complex128> untouched(m.n, marker);
  const std::vector<Complex128> src = testutil::Noise<Complex128>(m.n, 5);
  const std::vector<Complex128> twiddle = testutil::TwiddleTable<Complex128>(m.n);
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "inverse" : "forward");
    const auto fn = inverse ? m.inverse : m.forward;
    const bool always = inverse && c.inverseAlwaysUsesScratch;
    std::vector<Complex128> dst(m.n), scratch = untouched;
    ASSERT_TRUE(fn(dst, src, twiddle, scratch));
    if (!always) {
      EXPECT_EQ(scratch, untouched) << "out of place";
    }
    scratch = untouched;
    std::vector<Complex128> same = src;
    ASSERT_TRUE(fn(same, same, twiddle, scratch));
    EXPECT_EQ(same, dst);
    if (!m.usesScratch && !always) {
      EXPECT_EQ(scratch, untouched) << "in place";
    }
  }
}

TEST_P(FixedDoubleSSE2Test, ImpulseIsExact) { fixedtest::ExpectExactImpulse(GetParam().m); }

TEST_P(FixedDoubleSSE2Test, AllocatesNothingOnASmallStack) {
  fixedtest::ExpectNoAllocationOnASmallStack(GetParam().m);
}

// The 32768-point kernels refuse an index table one short, writing nothing,
// and read only the first 32768 entries of a longer one.
TEST(FixedDoubleSSE2TableTest, TableLength) {
  constexpr std::size_t n = 32768;
  const auto table = kernels::bitrevSize32768Radix4Then2;
  const std::vector<Complex128> src = testutil::Noise<Complex128>(n, 6);
  const std::vector<Complex128> twiddle = testutil::TwiddleTable<Complex128>(n);
  const Complex128 marker(7.25, -3.5);
  std::vector<std::int64_t> longer(table.begin(), table.end());
  longer.push_back(-1);  // never read
  for (const auto fn : {ForwardSSE2Size32768Radix4Then2Complex128Asm,
                        InverseSSE2Size32768Radix4Then2Complex128Asm}) {
    std::vector<Complex128> dst(n, marker), scratch(n, marker);
    EXPECT_FALSE(fn(dst, src, twiddle, scratch, table.first(n - 1)));
    EXPECT_EQ(dst, std::vector<Complex128>(n, marker));
    EXPECT_EQ(scratch, std::vector<Complex128>(n, marker));
    std::vector<Complex128> want(n);
    ASSERT_TRUE(fn(want, src, twiddle, scratch, table));
    ASSERT_TRUE(fn(dst, src, twiddle, scratch, longer));
    EXPECT_EQ(dst, want);
  }
}

// The generic double-precision SSE2 pair declines every call, writing
// nothing; the engines then take their portable transforms.
TEST(GenericDoubleSSE2Test, DeclinesEveryCall) {
  const Complex128 marker(7.25, -3.5);
  for (std::size_t n : {0, 1, 2, 4, 8, 1024, 3}) {
    const std::vector<Complex128> src = testutil::Noise<Complex128>(n, 7);
    const std::vector<Complex128> twiddle = testutil::TwiddleTable<Complex128>(n);
    for (const auto fn : {ForwardSSE2Complex128Asm, InverseSSE2Complex128Asm}) {
      std::vector<Complex128> dst(n + 1, marker), scratch(n + 1, marker);
      EXPECT_FALSE(fn(dst, src, twiddle, scratch)) << n;
      EXPECT_EQ(dst, std::vector<Complex128>(n + 1, marker)) << n;
      EXPECT_EQ(scratch, std::vector<Complex128>(n + 1, marker)) << n;
    }
  }
}

// Under the sse2 and sse3 feature sets a double-precision lookup of every
// registered size returns the row of the selection table, and a fast plan
// on each SSE row reports it and transforms both ways against the
// reference.
TEST(SSE2DoubleRowsTest, SSEFeatureSetsPlanOnTheseKernels) {
  const cpu::Features sets[] = {cpu::testutil::SSE2Features(), cpu::testutil::SSE3Features()};
  const char* names[] = {"sse2", "sse3"};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(names[s]);
    if (!fixedtest::Runs(sets[s])) {
      std::printf("[ skipped  ] feature set %s: this processor lacks it\n", names[s]);
      continue;
    }
    const cpu::ScopedFeaturesForTesting scoped(sets[s]);
    for (const testutil::Winner& w : testutil::ExpectedWinners(names[s])) {
      const auto* row = registry::RegistryOf<Complex128>().Lookup(w.n, cpu::DetectFeatures());
      ASSERT_NE(row, nullptr) << w.n;
      EXPECT_EQ(row->Signature, w.dbl) << w.n;
      if (row->SIMDLevel != registry::SIMDLevel::kSSE2) continue;
      auto plan = NewFastPlan<Complex128>(w.n);
      ASSERT_TRUE(plan) << w.n;
      EXPECT_EQ(plan->Algorithm(), w.dbl);
      const std::size_t n = static_cast<std::size_t>(w.n);
      const std::vector<Complex128> x = testutil::Noise<Complex128>(n, 11);
      for (bool inverse : {false, true}) {
        std::vector<Complex128> y(n);
        if (inverse) {
          plan->Inverse(y, x);
        } else {
          plan->Forward(y, x);
        }
        const auto& want = testutil::NoiseReference(n, inverse, 11);
        EXPECT_LE(testutil::RelativeRMSError(std::span<const Complex128>(y), want),
                  testutil::RMSTolerance<Complex128>(n, 8.0))
            << w.dbl << (inverse ? " inverse" : " forward");
      }
    }
  }
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
