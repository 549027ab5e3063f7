#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/fault.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/kernels/four_step.h"
#include "ravel-fft/internal/kernels/six_step.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Kernel;

struct Row {
  std::string name;
  bool inverse;
  bool six_step;  // lengths 4^k only
  std::variant<Kernel<Complex64>, Kernel<Complex128>> fn;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::vector<Row> Rows() {
  return {
      {"ForwardSixStepComplex64", false, true, Kernel<Complex64>(ForwardSixStepComplex64)},
      {"InverseSixStepComplex64", true, true, Kernel<Complex64>(InverseSixStepComplex64)},
      {"ForwardSixStepComplex128", false, true, Kernel<Complex128>(ForwardSixStepComplex128)},
      {"InverseSixStepComplex128", true, true, Kernel<Complex128>(InverseSixStepComplex128)},
      {"sixStepForward_c64", false, true, Kernel<Complex64>(sixStepForward<Complex64>)},
      {"sixStepInverse_c128", true, true, Kernel<Complex128>(sixStepInverse<Complex128>)},
      {"ForwardFourStepComplex64", false, false, Kernel<Complex64>(ForwardFourStepComplex64)},
      {"InverseFourStepComplex64", true, false, Kernel<Complex64>(InverseFourStepComplex64)},
      {"ForwardFourStepComplex128", false, false, Kernel<Complex128>(ForwardFourStepComplex128)},
      {"InverseFourStepComplex128", true, false, Kernel<Complex128>(InverseFourStepComplex128)},
      {"fourStepForward_c128", false, false, Kernel<Complex128>(fourStepForward<Complex128>)},
      {"fourStepInverse_c64", true, false, Kernel<Complex64>(fourStepInverse<Complex64>)},
  };
}

class SixFourStepContractTest : public ::testing::TestWithParam<Row> {};

// Six-step: 1, 4, 16, ..., 65536; four-step: 1 and every power of two from
// 4 to 65536; out of place and in place against the long-double reference,
// dst beyond n untouched, src unchanged.
TEST_P(SixFourStepContractTest, MatchesReferenceForEverySupportedLength) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        for (std::size_t n = 1; n <= 65536; n *= (row.six_step || n == 1) ? 4 : 2) {
          for (bool in_place : {false, true}) {
            EXPECT_TRUE(testutil::CheckTransform<T>(fn, n, row.inverse, in_place));
          }
        }
      },
      row.fn);
}

// Lengths the routine does not take, and buffers shorter than n, answer
// false with dst and scratch untouched. For the six-step transform that
// includes perfect squares whose root is not a power of two (9, 36, 100):
// they are refused before the matrix or the row tables are written.
TEST_P(SixFourStepContractTest, RefusesBeforeWriting) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        const T marker(7, -7);
        struct Case {
          std::size_t n, dst, twiddle, scratch;
        };
        std::vector<Case> cases = {
            {16, 15, 16, 16}, {16, 16, 15, 16}, {16, 16, 16, 15}, {2, 2, 2, 2}, {3, 3, 3, 3}};
        if (row.six_step) {
          for (std::size_t n : {8u, 32u, 9u, 36u, 100u, 144u}) cases.push_back({n, n, n, n});
        } else {
          for (std::size_t n : {6u, 12u, 100u}) cases.push_back({n, n, n, n});
        }
        for (const Case& c : cases) {
          const auto src = testutil::Noise<T>(c.n, 3);
          const auto tw = testutil::TwiddleTable<T>(c.twiddle);
          std::vector<T> dst(c.dst, marker), scratch(c.scratch, marker);
          EXPECT_FALSE(fn(dst, src, tw, scratch)) << c.n;
          EXPECT_EQ(dst, std::vector<T>(c.dst, marker)) << c.n;
          EXPECT_EQ(scratch, std::vector<T>(c.scratch, marker)) << c.n;
        }
        EXPECT_TRUE(fn({}, {}, {}, {}));
        // One element: a copy (twiddle and scratch hold one element).
        const std::vector<T> one = {T(2, -3)};
        std::vector<T> dst(1), scratch(1);
        EXPECT_TRUE(fn(dst, one, one, scratch));
        EXPECT_EQ(dst[0], one[0]);
      },
      row.fn);
}

// A dst that begins at src's first element but is longer than src is an
// in-place call; only dst[0, n) changes.
TEST_P(SixFourStepContractTest, LongerDstSharingSrcStartIsInPlace) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        const T marker(5, 5);
        for (std::size_t n : {16u, 256u, 4096u}) {
          const auto x = testutil::Noise<T>(n, 1);
          std::vector<T> buf(x);
          buf.resize(n + 3, marker);
          const auto tw = testutil::TwiddleTable<T>(n);
          std::vector<T> scratch(n);
          ASSERT_TRUE(fn(buf, std::span<const T>(buf.data(), n), tw, scratch));
          for (std::size_t i = n; i < n + 3; ++i) EXPECT_EQ(buf[i], marker);
          buf.resize(n);
          EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(buf),
                                               testutil::NoiseReference(n, row.inverse, 1)),
                    testutil::RMSTolerance<T>(n))
              << n;
        }
      },
      row.fn);
}

INSTANTIATE_TEST_SUITE_P(AllRoutines, SixFourStepContractTest, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

template <class T>
class FourStepForcedTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(FourStepForcedTest, Precisions);

// The transform is correct for every split n1 * n2 that it is given, not
// only the one the cost model picks.
TYPED_TEST(FourStepForcedTest, EverySplitMatchesReference) {
  using T = TypeParam;
  for (std::int64_t n : {4, 16, 512, 8192}) {
    for (std::int64_t n1 = 2; n1 <= n / 2; n1 *= 2) {
      for (bool inverse : {false, true}) {
        const Kernel<T> fn = [n1, inverse](std::span<T> d, std::span<const T> s,
                                           std::span<const T> t, std::span<T> x) {
          return fourStepTransform<T>(d, s, t, x, n1, inverse);
        };
        for (bool in_place : {false, true}) {
          EXPECT_TRUE(
              testutil::CheckTransform<T>(fn, static_cast<std::size_t>(n), inverse, in_place))
              << "split " << n1 << " x " << n / n1;
        }
      }
    }
  }
}

// The forced transform refuses, writing nothing, splits that do not divide
// n into two powers of two of at least 2, and buffers shorter than n.
TYPED_TEST(FourStepForcedTest, RefusesBadSplitsBeforeWriting) {
  using T = TypeParam;
  const T marker(1, -1);
  struct Case {
    std::size_t n;
    std::int64_t n1;
    std::size_t scratch;
  };
  for (const Case& c : {Case{16, 1, 16}, Case{16, 16, 16}, Case{16, 3, 16}, Case{16, 0, 16},
                        Case{16, -4, 16}, Case{12, 3, 12}, Case{24, 4, 24}, Case{16, 4, 15}}) {
    const auto src = testutil::Noise<T>(c.n, 2);
    const auto tw = testutil::TwiddleTable<T>(c.n);
    std::vector<T> dst(c.n, marker), scratch(c.scratch, marker);
    EXPECT_FALSE(fourStepTransform<T>(dst, src, tw, scratch, c.n1, false)) << c.n << " " << c.n1;
    EXPECT_EQ(dst, std::vector<T>(c.n, marker));
    EXPECT_EQ(scratch, std::vector<T>(c.scratch, marker));
  }
}

// The splits of the cost model with the default cache sizes.
TEST(FourStepSplitTest, DefaultCacheSplits) {
  const cpu::CacheInfo caches{32768, 262144};
  struct Case {
    std::int64_t n, single_n1, double_n1;
  };
  for (const Case& c :
       {Case{4, 2, 2}, Case{8, 2, 2}, Case{2048, 32, 32}, Case{std::int64_t{1} << 20, 1024, 512},
        Case{std::int64_t{1} << 22, 1024, 2048}, Case{std::int64_t{1} << 24, 4096, 4096}}) {
    const auto single = fourStepSplit(c.n, 8, caches);
    const auto dbl = fourStepSplit(c.n, 16, caches);
    EXPECT_EQ(single.first, c.single_n1) << c.n;
    EXPECT_EQ(single.second, c.n / c.single_n1) << c.n;
    EXPECT_EQ(dbl.first, c.double_n1) << c.n;
    EXPECT_EQ(dbl.second, c.n / c.double_n1) << c.n;
  }
  EXPECT_EQ(complexElemSize<Complex64>, 8);
  EXPECT_EQ(complexElemSize<Complex128>, 16);
  // No candidate below 4 points.
  EXPECT_EQ(fourStepSplit(2, 8, caches), (std::pair<std::int64_t, std::int64_t>{0, 2}));
  EXPECT_EQ(fourStepSplit(0, 8, caches), (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

// 2^24 single precision: 2048 x 8192, 4096 x 4096 and 8192 x 2048 cost the
// same (24 * 1.4 * n); the balanced split wins on imbalance.
TEST(FourStepSplitTest, TiesGoToTheSmallerImbalance) {
  const cpu::CacheInfo caches{32768, 262144};
  const std::int64_t n = std::int64_t{1} << 24;
  auto cost = [&](std::int64_t n1) {
    return static_cast<double>(n / n1) * fourStepRowCost(n1, 8, caches) +
           static_cast<double>(n1) * fourStepRowCost(n / n1, 8, caches);
  };
  EXPECT_EQ(cost(2048), cost(4096));
  EXPECT_EQ(cost(8192), cost(4096));
  EXPECT_EQ(cost(4096), 24 * 1.4 * static_cast<double>(n));
  EXPECT_EQ(fourStepSplit(n, 8, caches).first, 4096);
}

// The row cost: log2(m) * m, times 1.4 once 3*m*elemSize exceeds L1, times 3
// once it exceeds L2; a working set equal to a cache size fits.
TEST(FourStepSplitTest, RowCostFactors) {
  const cpu::CacheInfo caches{3 * 64 * 8, 3 * 256 * 8};
  EXPECT_EQ(fourStepRowCost(64, 8, caches), 6.0 * 64);          // equal to L1
  EXPECT_EQ(fourStepRowCost(128, 8, caches), 7.0 * 128 * 1.4);  // above L1
  EXPECT_EQ(fourStepRowCost(256, 8, caches), 8.0 * 256 * 1.4);  // equal to L2
  EXPECT_EQ(fourStepRowCost(512, 8, caches), 9.0 * 512 * 3.0);  // above L2
  EXPECT_EQ(fourStepRowCost(1, 8, caches), 0.0);
  EXPECT_EQ(fourStepRowCost(3, 8, caches), 3.0);  // highest bit of 3 is 1
}

// The dispatch takes its split from the detected cache sizes: with other
// sizes installed the transform stays correct.
TEST(FourStepSplitTest, DispatchFollowsTheCacheSizes) {
  for (const cpu::CacheInfo caches : {cpu::CacheInfo{64, 64}, cpu::CacheInfo{1 << 30, 1 << 30}}) {
    cpu::SetCachesForTesting(caches);
    EXPECT_TRUE(testutil::CheckTransform<Complex64>(ForwardFourStepComplex64, 4096, false, false));
    EXPECT_TRUE(testutil::CheckTransform<Complex128>(InverseFourStepComplex128, 4096, true, true));
  }
  cpu::SetCachesForTesting(std::nullopt);
}

TEST(SixStepTest, IntSqrt) {
  for (std::int64_t m :
       std::initializer_list<std::int64_t>{0, 1, 2, 3, 31, 32, 1000, 65535, 3037000499}) {
    EXPECT_EQ(intSqrt(m * m), m);
    if (m > 0) {
      EXPECT_EQ(intSqrt(m * m - 1), m - 1) << m;
    }
    if (m > 0 && m < 3037000499) {
      EXPECT_EQ(intSqrt(m * m + 2 * m), m) << m;
    }
  }
  EXPECT_EQ(intSqrt(-5), 0);
  EXPECT_EQ(intSqrt(INT64_MAX), 3037000499);
}

// The row table takes every stride-th entry; a table without them is a
// contract violation.
TEST(SixStepTest, FillRowTwiddleTakesEveryStrideEntry) {
  const auto tw = testutil::TwiddleTable<Complex128>(16);
  std::vector<Complex128> row(4);
  fillRowTwiddle<Complex128>(row, tw, 4);
  EXPECT_EQ(row, (std::vector<Complex128>{tw[0], tw[4], tw[8], tw[12]}));
  fillRowTwiddle<Complex128>(row, tw, 5);
  EXPECT_EQ(row, (std::vector<Complex128>{tw[0], tw[5], tw[10], tw[15]}));
  EXPECT_THROW(fillRowTwiddle<Complex128>(row, tw, 6), base::Fault);
  EXPECT_THROW(fillRowTwiddle<Complex128>(row, {}, 0), base::Fault);
  std::vector<Complex64> none;
  fillRowTwiddle<Complex64>(none, {}, 3);  // nothing to fill
}

// Six-step by hand for four points (m = 2): the DFT in natural order.
TEST(SixStepTest, FourPoints) {
  const std::vector<Complex128> x = {{0, 0}, {1, 0}, {0, 0}, {0, 0}};
  const std::vector<Complex128> tw = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  std::vector<Complex128> dst(4), scratch(4);
  ASSERT_TRUE(ForwardSixStepComplex128(dst, x, tw, scratch));
  const std::vector<Complex128> want = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(dst[k].real(), want[k].real(), 1e-15) << k;
    EXPECT_NEAR(dst[k].imag(), want[k].imag(), 1e-15) << k;
  }
}

// Calls on disjoint buffers from several threads give exactly the result of
// one call alone (shared src and twiddle table, cache detection raced).
TEST(SixFourStepConcurrentTest, DisjointCallsAgree) {
  const std::size_t n = 4096;
  const auto x = testutil::Noise<Complex64>(n, 8);
  const auto tw = testutil::TwiddleTable<Complex64>(n);
  std::vector<Complex64> want4(n), want6(n), scratch(n);
  ASSERT_TRUE(ForwardFourStepComplex64(want4, x, tw, scratch));
  ASSERT_TRUE(ForwardSixStepComplex64(want6, x, tw, scratch));
  constexpr int kThreads = 4;
  std::vector<std::vector<Complex64>> got4(kThreads), got6(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<Complex64> d4(n), d6(n), s(n);
      for (int round = 0; round < 3; ++round) {
        if (!ForwardFourStepComplex64(d4, x, tw, s)) return;
        if (!ForwardSixStepComplex64(d6, x, tw, s)) return;
      }
      got4[t] = std::move(d4);
      got6[t] = std::move(d6);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got4[t].size(), n) << t;
    ASSERT_EQ(got6[t].size(), n) << t;
    EXPECT_EQ(std::memcmp(got4[t].data(), want4.data(), n * sizeof(Complex64)), 0) << t;
    EXPECT_EQ(std::memcmp(got6[t].data(), want6.data(), n * sizeof(Complex64)), 0) << t;
  }
}

}  // namespace
}  // namespace ravel::fft::kernels
