// The single-precision AVX2 fixed-size kernels of 4 to 64 points, through
// their portable entry points: every member, both directions, in and out of
// place against the long-double reference; the twiddle entries each member
// reads; the refusals; the plans that reach the registry rows.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "base/testutil/counting.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_testing.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_kernels.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;

// In(list)(k): k is one of the listed entries; Range(a, b) the entries a..b.
std::function<bool(std::size_t)> In(std::initializer_list<std::size_t> list) {
  std::vector<std::size_t> v(list);
  return [v](std::size_t k) {
    for (std::size_t e : v) {
      if (e == k) return true;
    }
    return false;
  };
}
std::vector<std::size_t> Range(std::size_t a, std::size_t b) {
  std::vector<std::size_t> v;
  for (std::size_t k = a; k <= b; ++k) v.push_back(k);
  return v;
}
std::function<bool(std::size_t)> In(std::vector<std::vector<std::size_t>> parts) {
  std::vector<std::size_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return [v](std::size_t k) {
    for (std::size_t e : v) {
      if (e == k) return true;
    }
    return false;
  };
}

using Member = fixedtest::Member<Complex64>;
using fixedtest::RunsAVX2;

std::vector<Member> Members() {
  return {
      {"Size4Radix4", ForwardAVX2Size4Radix4Complex64Asm, InverseAVX2Size4Radix4Complex64Asm, 4,
       [](std::size_t) { return false; }},
      {"Size8Radix2", ForwardAVX2Size8Radix2Complex64Asm, InverseAVX2Size8Radix2Complex64Asm, 8,
       In({Range(0, 3)})},
      {"Size8Radix4", ForwardAVX2Size8Radix4Complex64Asm, InverseAVX2Size8Radix4Complex64Asm, 8,
       In({Range(1, 3)})},
      {"Size8Radix8", ForwardAVX2Size8Radix8Complex64Asm, InverseAVX2Size8Radix8Complex64Asm, 8,
       In({Range(0, 3)})},
      {"Size16Radix16", ForwardAVX2Size16Radix16Complex64Asm,
       InverseAVX2Size16Radix16Complex64Asm, 16, In({0, 1, 2, 3, 4, 6})},
      {"Size16Radix2", ForwardAVX2Size16Radix2Complex64Asm, InverseAVX2Size16Radix2Complex64Asm,
       16, In({Range(0, 7)})},
      {"Size16Radix4", ForwardAVX2Size16Radix4Complex64Asm, InverseAVX2Size16Radix4Complex64Asm,
       16, In({0, 1, 2, 3, 4, 6, 9})},
      {"Size32Radix2", ForwardAVX2Size32Radix2Complex64Asm, InverseAVX2Size32Radix2Complex64Asm,
       32, In({Range(0, 15)})},
      {"Size32Radix32", ForwardAVX2Size32Radix32Complex64Asm,
       InverseAVX2Size32Radix32Complex64Asm, 32, In({Range(0, 10), {12, 14, 15, 18, 21}})},
      {"Size32Radix4Then2", ForwardAVX2Size32Radix4Then2Complex64Asm,
       InverseAVX2Size32Radix4Then2Complex64Asm, 32, In({Range(0, 15), {18}})},
      {"Size64Radix2", ForwardAVX2Size64Radix2Complex64Asm, InverseAVX2Size64Radix2Complex64Asm,
       64, In({Range(0, 31)})},
      {"Size64Radix4", ForwardAVX2Size64Radix4Complex64Asm, InverseAVX2Size64Radix4Complex64Asm,
       64,
       In({Range(0, 16), {18}, Range(20, 22), {24}, Range(26, 28), {30, 33, 36, 39, 42, 45}})},
  };
}

class FixedSmallAVX2Test : public ::testing::TestWithParam<Member> {
 protected:
  void SetUp() override {
    if (!RunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  }
};

INSTANTIATE_TEST_SUITE_P(Members, FixedSmallAVX2Test, ::testing::ValuesIn(Members()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FixedSmallAVX2Test, MatchesTheReferenceInAndOutOfPlace) {
  fixedtest::ExpectMatchesReference(GetParam());
}

TEST_P(FixedSmallAVX2Test, ReadsOnlyItsTwiddleEntries) {
  fixedtest::ExpectReadsExactlyItsTwiddles(GetParam());
}

// Each of the four arrays one short, and a source one too long: false, and
// nothing written.
TEST_P(FixedSmallAVX2Test, RefusesWrongLengthsBeforeWriting) {
  fixedtest::ExpectRefusals(GetParam());
}

// An impulse at index 0 gives exactly n ones forward and n values 1/n
// inverse.
TEST_P(FixedSmallAVX2Test, ImpulseIsExact) {
  fixedtest::ExpectExactImpulse(GetParam());
}

// No call allocates or locks, also on a small stack.
TEST_P(FixedSmallAVX2Test, AllocatesNothingOnASmallStack) {
  fixedtest::ExpectNoAllocationOnASmallStack(GetParam());
}

// The fast plan and the general plan of 4 to 64 points take the AVX2 rows on
// this processor and transform correctly.
TEST(FixedSmallAVX2Plans, PlansOfFourToSixtyFourTakeTheAVX2Rows) {
  if (!RunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  for (std::size_t n = 4; n <= 64; n *= 2) {
    SCOPED_TRACE(n);
    auto fast = NewFastPlan<Complex64>(static_cast<std::int64_t>(n));
    auto plan = NewPlan<Complex64>(static_cast<std::int64_t>(n));
    ASSERT_TRUE(fast.has_value());
    ASSERT_TRUE(plan.has_value());
    const std::string want = "dit" + std::to_string(n) + (n == 4 ? "_radix4_avx2" : "_radix2_avx2");
    EXPECT_EQ(fast->Algorithm(), want);
    EXPECT_EQ(plan->Algorithm(), want);
    const std::vector<Complex64> in = testutil::Noise<Complex64>(n, 9);
    std::vector<Complex64> out(n), back(n), out2(n);
    fast->Forward(out, in);
    fast->Inverse(back, out);
    ASSERT_TRUE(plan->Forward(out2, in).has_value());
    EXPECT_LE(testutil::RelativeRMSError(out, testutil::NoiseReference(n, false, 9)),
              testutil::RMSTolerance<Complex64>(n));
    EXPECT_LE(testutil::RelativeRMSError(out2, testutil::NoiseReference(n, false, 9)),
              testutil::RMSTolerance<Complex64>(n));
    EXPECT_LE(testutil::RelativeRMSError(back, testutil::Widen(std::span<const Complex64>(in))),
              testutil::RMSTolerance<Complex64>(n));
  }
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
