// The double-precision AVX2 fixed-size kernels of 4 to 512 points, through
// their portable entry points: every member, both directions, in and out of
// place against the long-double reference; the twiddle entries each member
// reads; the refusals; which members leave scratch alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/testutil/counting.h"
#include "ravel-fft/internal/asm/amd64/amd64.h"
#include "ravel-fft/internal/asm/amd64/fixed_size_testing.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;

std::function<bool(std::size_t)> Below(std::size_t n) {
  return [n](std::size_t k) { return k < n; };
}

using Member = fixedtest::Member<Complex128>;
using fixedtest::RunsAVX2;

std::vector<Member> Members() {
  const auto oneToThree = [](std::size_t k) { return k >= 1 && k <= 3; };
  return {
      {"Size4Radix4", ForwardAVX2Size4Radix4Complex128Asm, InverseAVX2Size4Radix4Complex128Asm,
       4, [](std::size_t) { return false; }, false},
      {"Size8Radix2", ForwardAVX2Size8Radix2Complex128Asm, InverseAVX2Size8Radix2Complex128Asm,
       8, oneToThree, false},
      {"Size8Radix4", ForwardAVX2Size8Radix4Complex128Asm, InverseAVX2Size8Radix4Complex128Asm,
       8, oneToThree, true},
      {"Size8Radix8", ForwardAVX2Size8Radix8Complex128Asm, InverseAVX2Size8Radix8Complex128Asm,
       8, oneToThree, false},
      {"Size16Radix2", ForwardAVX2Size16Radix2Complex128Asm,
       InverseAVX2Size16Radix2Complex128Asm, 16, Below(8), true},
      {"Size16Radix4", ForwardAVX2Size16Radix4Complex128Asm,
       InverseAVX2Size16Radix4Complex128Asm, 16,
       [](std::size_t k) { return k <= 4 || k == 6 || k == 9; }, true},
      {"Size32", ForwardAVX2Size32Complex128Asm, InverseAVX2Size32Complex128Asm, 32, Below(16),
       true},
      {"Size32Radix4Then2", ForwardAVX2Size32Radix4Then2Complex128Asm,
       InverseAVX2Size32Radix4Then2Complex128Asm, 32,
       [](std::size_t k) { return k < 16 || k == 18; }, true},
      {"Size64Radix2", ForwardAVX2Size64Radix2Complex128Asm,
       InverseAVX2Size64Radix2Complex128Asm, 64, Below(32), true},
      // Span 4: w[4j], w[8j], w[12j]; span 16: w[j], w[2j], w[3j] (j < 4, 16).
      {"Size64Radix4", ForwardAVX2Size64Radix4Complex128Asm,
       InverseAVX2Size64Radix4Complex128Asm, 64,
       [](std::size_t k) {
         return k < 16 || (k % 2 == 0 && k <= 30) || (k % 3 == 0 && k <= 45);
       },
       true},
      {"Size512Radix2", ForwardAVX2Size512Radix2Complex128Asm,
       InverseAVX2Size512Radix2Complex128Asm, 512, Below(256), true},
      // Entries 0 to 255 (the last stage and the ones below it) and the
      // multiples of 6 up to 378 (w[3j] at span 64): 277 in all.
      {"Size512Radix4Then2", ForwardAVX2Size512Radix4Then2Complex128Asm,
       InverseAVX2Size512Radix4Then2Complex128Asm, 512,
       [](std::size_t k) { return k < 256 || (k % 6 == 0 && k <= 378); }, true},
  };
}

class FixedDoubleAVX2Test : public ::testing::TestWithParam<Member> {
 protected:
  void SetUp() override {
    if (!RunsAVX2()) GTEST_SKIP() << "this processor lacks AVX2 and FMA";
  }
};

INSTANTIATE_TEST_SUITE_P(Members, FixedDoubleAVX2Test, ::testing::ValuesIn(Members()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FixedDoubleAVX2Test, MatchesTheReferenceInAndOutOfPlace) {
  fixedtest::ExpectMatchesReference(GetParam());
}

TEST_P(FixedDoubleAVX2Test, ReadsOnlyItsTwiddleEntries) {
  fixedtest::ExpectReadsExactlyItsTwiddles(GetParam());
}

// Each of the four arrays one short, and a source one too long: false, and
// nothing written.
TEST_P(FixedDoubleAVX2Test, RefusesWrongLengthsBeforeWriting) {
  fixedtest::ExpectRefusals(GetParam());
}

// Out of place no member touches scratch; in place only the members with a
// work buffer do, and they give the out-of-place result bit for bit.
TEST_P(FixedDoubleAVX2Test, ScratchOnlyAsTheInPlaceWorkBuffer) {
  const Member& m = GetParam();
  const Complex128 marker(7.25, -3.5);
  const std::vector<Complex128> src = testutil::Noise<Complex128>(m.n, 5);
  const std::vector<Complex128> twiddle = testutil::TwiddleTable<Complex128>(m.n);
  for (const auto fn : {m.forward, m.inverse}) {
    std::vector<Complex128> dst(m.n), scratch(m.n, marker);
    ASSERT_TRUE(fn(dst, src, twiddle, scratch));
    EXPECT_EQ(scratch, std::vector<Complex128>(m.n, marker)) << "out of place";
    std::vector<Complex128> same = src;
    ASSERT_TRUE(fn(same, same, twiddle, scratch));
    EXPECT_EQ(same, dst);
    if (!m.usesScratch) {
      EXPECT_EQ(scratch, std::vector<Complex128>(m.n, marker)) << "in place";
    }
  }
}

// An impulse at index 0 gives exactly n ones forward and n values 1/n
// inverse.
TEST_P(FixedDoubleAVX2Test, ImpulseIsExact) {
  fixedtest::ExpectExactImpulse(GetParam());
}

// No call allocates or locks, also on a small stack.
TEST_P(FixedDoubleAVX2Test, AllocatesNothingOnASmallStack) {
  fixedtest::ExpectNoAllocationOnASmallStack(GetParam());
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
