#include "ravel-fft/internal/kernels/split_radix.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::kernels {
namespace {

using fftypes::Kernel;

struct Row {
  std::string name;
  bool inverse;
  std::variant<Kernel<Complex64>, Kernel<Complex128>> fn;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::vector<Row> Rows() {
  return {
      {"ForwardSplitRadixComplex64", false, Kernel<Complex64>(ForwardSplitRadixComplex64)},
      {"InverseSplitRadixComplex64", true, Kernel<Complex64>(InverseSplitRadixComplex64)},
      {"ForwardSplitRadixComplex128", false, Kernel<Complex128>(ForwardSplitRadixComplex128)},
      {"InverseSplitRadixComplex128", true, Kernel<Complex128>(InverseSplitRadixComplex128)},
  };
}

class SplitRadixContractTest : public ::testing::TestWithParam<Row> {};

// Every power of two from 1 to 65536, out of place and in place, against the
// long-double reference; dst beyond n untouched and src unchanged.
TEST_P(SplitRadixContractTest, MatchesReferenceForEveryPowerOfTwo) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        for (std::size_t n = 1; n <= 65536; n *= 2) {
          for (bool in_place : {false, true}) {
            EXPECT_TRUE(testutil::CheckTransform<T>(fn, n, row.inverse, in_place));
          }
        }
      },
      row.fn);
}

// Refusals write nothing: a length that is not a power of two, and a dst,
// twiddle or scratch shorter than n (scratch even when dst and src are
// separate arrays). n = 0 answers true without touching anything.
TEST_P(SplitRadixContractTest, RefusesBeforeWriting) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        const T marker(7, -7);
        struct Case {
          std::size_t n, dst, twiddle, scratch;
        };
        for (const Case& c : {Case{12, 12, 12, 12}, Case{6, 6, 6, 6}, Case{16, 15, 16, 16},
                              Case{16, 16, 15, 16}, Case{16, 16, 16, 15}}) {
          const auto src = testutil::Noise<T>(c.n, 3);
          const auto tw = testutil::TwiddleTable<T>(c.twiddle);
          std::vector<T> dst(c.dst, marker), scratch(c.scratch, marker);
          EXPECT_FALSE(fn(dst, src, tw, scratch)) << c.n;
          EXPECT_EQ(dst, std::vector<T>(c.dst, marker)) << c.n;
          EXPECT_EQ(scratch, std::vector<T>(c.scratch, marker)) << c.n;
        }
        EXPECT_TRUE(fn({}, {}, {}, {}));
      },
      row.fn);
}

// A dst that begins at src's first element but is longer than src is an
// in-place call: the input is read in full before dst is written, and only
// dst[0, n) changes.
TEST_P(SplitRadixContractTest, LongerDstSharingSrcStartIsInPlace) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        const T marker(5, 5);
        for (std::size_t n : {8u, 64u, 1024u}) {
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

// The twiddle stride is len(twiddle) / n: a table of 2n entries of the
// 2n-point form is read at its even entries; of a table of n + 8 entries
// (n > 8, so the stride stays 1) only the first n count (the rest are
// poisoned here).
TEST_P(SplitRadixContractTest, TwiddleStrideFollowsTheTableLength) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        using R = fftypes::Real<T>;
        const R nan = std::numeric_limits<R>::quiet_NaN();
        for (std::size_t n : {16u, 256u, 4096u}) {
          const auto x = testutil::Noise<T>(n, 1);
          const auto& want = testutil::NoiseReference(n, row.inverse, 1);
          auto wide = testutil::TwiddleTable<T>(2 * n);
          auto padded = testutil::TwiddleTable<T>(n);
          padded.resize(n + 8, T(nan, nan));
          for (const auto* tw : {&wide, &padded}) {
            std::vector<T> dst(n), scratch(n);
            ASSERT_TRUE(fn(dst, x, *tw, scratch));
            EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
                      testutil::RMSTolerance<T>(n))
                << n << " twiddle entries " << tw->size();
          }
        }
      },
      row.fn);
}

// Out of place the recursion writes dst directly and leaves scratch alone.
TEST_P(SplitRadixContractTest, OutOfPlaceLeavesScratchAlone) {
  const Row& row = GetParam();
  std::visit(
      [&]<Complex T>(const Kernel<T>& fn) {
        const T marker(-3, 9);
        const auto x = testutil::Noise<T>(128, 2);
        const auto tw = testutil::TwiddleTable<T>(128);
        std::vector<T> dst(128), scratch(128, marker);
        ASSERT_TRUE(fn(dst, x, tw, scratch));
        EXPECT_EQ(scratch, std::vector<T>(128, marker));
      },
      row.fn);
}

INSTANTIATE_TEST_SUITE_P(AllRoutines, SplitRadixContractTest, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

// Two and four points are the base cases; eight is the smallest combine.
TEST(SplitRadixTest, SmallLengthsByHand) {
  const std::vector<Complex128> x2 = {{3, 1}, {-1, 4}};
  const std::vector<Complex128> tw2 = {{1, 0}, {-1, 0}};
  std::vector<Complex128> d2(2), s2(2);
  ASSERT_TRUE(ForwardSplitRadixComplex128(d2, x2, tw2, s2));
  EXPECT_EQ(d2, (std::vector<Complex128>{{2, 5}, {4, -3}}));
  ASSERT_TRUE(InverseSplitRadixComplex128(d2, x2, tw2, s2));
  EXPECT_EQ(d2, (std::vector<Complex128>{{1, 2.5}, {2, -1.5}}));

  // Four points: forward (1, 0, 0, 0) -> ones; (0, 1, 0, 0) -> powers of -i.
  const std::vector<Complex64> tw4 = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  std::vector<Complex64> d4(4), s4(4);
  ASSERT_TRUE(ForwardSplitRadixComplex64(d4, std::vector<Complex64>{{0, 0}, {1, 0}, {0, 0}, {0, 0}},
                                         tw4, s4));
  EXPECT_EQ(d4, (std::vector<Complex64>{{1, 0}, {0, -1}, {-1, 0}, {0, 1}}));
  ASSERT_TRUE(InverseSplitRadixComplex64(d4, std::vector<Complex64>{{0, 0}, {1, 0}, {0, 0}, {0, 0}},
                                         tw4, s4));
  EXPECT_EQ(d4, (std::vector<Complex64>{{0.25, 0}, {0, 0.25}, {-0.25, 0}, {0, -0.25}}));

  // One point: a copy in both directions.
  const std::vector<Complex64> x1 = {{2, -3}};
  std::vector<Complex64> d1(1), s1(1);
  ASSERT_TRUE(InverseSplitRadixComplex64(d1, x1, x1, s1));
  EXPECT_EQ(d1[0], x1[0]);
}

// The recursion of one level reads its samples with the given stride and
// writes nothing when its length is not a power of two or a span is short.
TEST(SplitRadixTest, RecursionReadsWithStrideAndChecksItsSpans) {
  const std::size_t m = 64;
  const auto x = testutil::Noise<Complex128>(2 * m, 4);
  std::vector<Complex128> evens;
  for (std::size_t i = 0; i < 2 * m; i += 2) evens.push_back(x[i]);
  // A 2m-point table read with step 2 gives the m-point factors.
  const auto tw = testutil::TwiddleTable<Complex128>(2 * m);
  std::vector<Complex128> out(m);
  splitRadixForwardRecurseComplex128(out, x, 2, 2, tw);
  EXPECT_LE(
      testutil::RelativeRMSError(std::span<const Complex128>(out),
                                 testutil::NaiveDFT(std::span<const Complex128>(evens), false)),
      testutil::RMSTolerance<Complex128>(m));
  // Unscaled inverse.
  splitRadixInverseRecurseComplex128(out, x, 2, 2, tw);
  auto want = testutil::NaiveDFT(std::span<const Complex128>(evens), true);
  for (auto& w : want) w *= static_cast<long double>(m);
  EXPECT_LE(testutil::RelativeRMSError(std::span<const Complex128>(out), want),
            testutil::RMSTolerance<Complex128>(m));

  const Complex128 marker(1, 2);
  std::vector<Complex128> bad(12, marker);
  splitRadixForwardRecurseComplex128(bad, x, 1, 1, tw);
  EXPECT_EQ(bad, std::vector<Complex128>(12, marker));
  std::vector<Complex128> full(m, marker);
  splitRadixForwardRecurseComplex128(full, x, 3, 2, tw);  // 3*(m-1) >= 2m samples
  EXPECT_EQ(full, std::vector<Complex128>(m, marker));
  splitRadixForwardRecurseComplex128(full, x, 2, 4, tw);  // step 4 runs past the table
  EXPECT_EQ(full, std::vector<Complex128>(m, marker));

  const auto x64 = testutil::Noise<Complex64>(m, 4);
  const auto tw64 = testutil::TwiddleTable<Complex64>(m);
  std::vector<Complex64> out64(m);
  splitRadixForwardRecurseComplex64(out64, x64, 1, 1, tw64);
  EXPECT_LE(testutil::RelativeRMSError(std::span<const Complex64>(out64),
                                       testutil::NaiveDFT(std::span<const Complex64>(x64), false)),
            testutil::RMSTolerance<Complex64>(m));
  splitRadixInverseRecurseComplex64(out64, x64, 1, 1, tw64);
  auto want64 = testutil::NaiveDFT(std::span<const Complex64>(x64), true);
  for (auto& w : want64) w *= static_cast<long double>(m);
  EXPECT_LE(testutil::RelativeRMSError(std::span<const Complex64>(out64), want64),
            testutil::RMSTolerance<Complex64>(m));
}

}  // namespace
}  // namespace ravel::fft::kernels
