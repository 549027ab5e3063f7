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
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::asm_amd64 {
namespace {

using fftypes::CodeletFunc;

bool RunsAVX2() {
  const cpu::Features f = cpu::testutil::ProcessorFeatures();
  return f.HasAVX2 && f.HasFMA;
}

std::function<bool(std::size_t)> Below(std::size_t n) {
  return [n](std::size_t k) { return k < n; };
}

struct Member {
  const char* name;
  CodeletFunc<Complex128> forward;
  CodeletFunc<Complex128> inverse;
  std::size_t n;
  std::function<bool(std::size_t)> reads;  // the twiddle entries it reads
  bool usesScratch;                        // as its work buffer when in place
};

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

std::vector<Complex128> Twiddles(std::size_t n) {
  std::vector<Complex128> w(n);
  for (std::size_t k = 0; k < n; ++k) {
    const long double a = -2.0L * 3.14159265358979323846264338327950288L *
                          static_cast<long double>(k) / static_cast<long double>(n);
    w[k] = Complex128(static_cast<double>(std::cos(a)), static_cast<double>(std::sin(a)));
  }
  return w;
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
  const Member& m = GetParam();
  for (bool inverse : {false, true}) {
    const auto fn = inverse ? m.inverse : m.forward;
    for (bool inPlace : {false, true}) {
      for (std::uint64_t seed : {1u, 2u}) {
        EXPECT_TRUE(testutil::CheckTransform<Complex128>(fn, m.n, inverse, inPlace, 4.0, seed))
            << (inverse ? "inverse" : "forward") << (inPlace ? ", in place" : "");
      }
    }
    EXPECT_TRUE(testutil::CheckInPlaceLongerDst<Complex128>(fn, m.n, inverse));
  }
}

TEST_P(FixedDoubleAVX2Test, ReadsOnlyItsTwiddleEntries) {
  const Member& m = GetParam();
  EXPECT_TRUE(testutil::CheckTwiddleReadSet<Complex128>(m.forward, m.n, false, m.reads));
  EXPECT_TRUE(testutil::CheckTwiddleReadSet<Complex128>(m.inverse, m.n, true, m.reads));
}

// Each of the four arrays one short, and a source one too long: false, and
// nothing written.
TEST_P(FixedDoubleAVX2Test, RefusesWrongLengthsBeforeWriting) {
  const Member& m = GetParam();
  for (const auto fn : {m.forward, m.inverse}) {
    EXPECT_TRUE(testutil::CheckRefusals<Complex128>(fn, m.n));
    const Complex128 marker(7.25, -3.5);
    const std::vector<Complex128> src = testutil::Noise<Complex128>(m.n + 1, 3);
    const std::vector<Complex128> twiddle(m.n + 1, Complex128(1.0, 0.0));
    std::vector<Complex128> dst(m.n + 1, marker), scratch(m.n + 1, marker);
    EXPECT_FALSE(fn(dst, src, twiddle, scratch));
    EXPECT_EQ(dst, std::vector<Complex128>(m.n + 1, marker));
    EXPECT_EQ(scratch, std::vector<Complex128>(m.n + 1, marker));
  }
}

// Out of place no member touches scratch; in place only the members with a
// work buffer do, and they give the out-of-place result bit for bit.
TEST_P(FixedDoubleAVX2Test, ScratchOnlyAsTheInPlaceWorkBuffer) {
  const Member& m = GetParam();
  const Complex128 marker(7.25, -3.5);
  const std::vector<Complex128> src = testutil::Noise<Complex128>(m.n, 5);
  const std::vector<Complex128> twiddle = Twiddles(m.n);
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
  const Member& m = GetParam();
  std::vector<Complex128> src(m.n), dst(m.n), scratch(m.n);
  const std::vector<Complex128> twiddle = Twiddles(m.n);
  src[0] = Complex128(1.0, 0.0);
  ASSERT_TRUE(m.forward(dst, src, twiddle, scratch));
  EXPECT_EQ(dst, std::vector<Complex128>(m.n, Complex128(1.0, 0.0)));
  ASSERT_TRUE(m.inverse(dst, src, twiddle, scratch));
  EXPECT_EQ(dst, std::vector<Complex128>(m.n, Complex128(1.0 / static_cast<double>(m.n), 0.0)));
}

// No call allocates or locks, also on a small stack.
TEST_P(FixedDoubleAVX2Test, AllocatesNothingOnASmallStack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer stacks are larger";
#endif
  const Member& m = GetParam();
  const std::vector<Complex128> src = testutil::Noise<Complex128>(m.n, 4);
  const std::vector<Complex128> twiddle(m.n, Complex128(1.0, 0.0));
  std::vector<Complex128> dst(m.n), scratch(m.n);
  testutil::RunOnSmallStack([&] {
    base::testutil::CountingScope counting;
    EXPECT_TRUE(m.forward(dst, src, twiddle, scratch));
    EXPECT_TRUE(m.inverse(dst, dst, twiddle, scratch));
    counting.Stop();
    if (base::testutil::kCountingAvailable) {
      EXPECT_EQ(counting.allocations(), 0);
      EXPECT_EQ(counting.locks(), 0);
    }
  });
}

}  // namespace
}  // namespace ravel::fft::asm_amd64
