#include "ravel-fft/internal/kernels/stockham.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::kernels {
namespace {

template <class T>
class StockhamTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(StockhamTest, Precisions);

// Two points: (x0 + x1, x0 - x1), halved by the inverse; in place too.
TYPED_TEST(StockhamTest, TwoPoints) {
  using T = TypeParam;
  const std::vector<T> x = {T(3, 1), T(-1, 4)};
  const std::vector<T> tw = {T(1, 0), T(-1, 0)};
  std::vector<T> dst(2), scratch(2);
  ASSERT_TRUE(stockhamForward<T>(dst, x, tw, scratch));
  EXPECT_EQ(dst[0], T(2, 5));
  EXPECT_EQ(dst[1], T(4, -3));
  ASSERT_TRUE(stockhamInverse<T>(dst, x, tw, scratch));
  EXPECT_EQ(dst[0], T(1, 2.5));
  EXPECT_EQ(dst[1], T(2, -1.5));
  std::vector<T> inout = x;
  ASSERT_TRUE(stockhamForward<T>(inout, inout, tw, scratch));
  EXPECT_EQ(inout[0], T(2, 5));
  EXPECT_EQ(inout[1], T(4, -3));
}

// Only twiddle entries below n/2 are read.
TYPED_TEST(StockhamTest, ReadsOnlyTheLowerHalfOfTheTwiddleTable) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (std::size_t n : {2u, 32u, 2048u}) {
    const auto x = testutil::Noise<T>(n, 17);
    auto tw = testutil::TwiddleTable<T>(n);
    for (std::size_t k = n / 2; k < n; ++k) tw[k] = T(nan, nan);
    for (bool inverse : {false, true}) {
      std::vector<T> dst(n), scratch(n);
      ASSERT_TRUE(inverse ? stockhamInverse<T>(dst, x, tw, scratch)
                          : stockhamForward<T>(dst, x, tw, scratch));
      const auto want = testutil::NaiveDFT(std::span<const T>(x), inverse);
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
                testutil::RMSTolerance<T>(n))
          << n;
    }
  }
}

// A forward transform followed by the inverse gives back the input.
TYPED_TEST(StockhamTest, ForwardThenInverseRoundTrips) {
  using T = TypeParam;
  for (std::size_t n : {8u, 1024u, 32768u}) {
    const auto x = testutil::Noise<T>(n, 2);
    const auto tw = testutil::TwiddleTable<T>(n);
    std::vector<T> y(n), back(n), scratch(n);
    ASSERT_TRUE(stockhamForward<T>(y, x, tw, scratch));
    ASSERT_TRUE(stockhamInverse<T>(back, y, tw, scratch));
    const auto want = testutil::Widen(std::span<const T>(x));
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back), want),
              testutil::RMSTolerance<T>(n, 8))
        << n;
  }
}

// The product rules. With a = (1 + 2^-12, 1) and w = (1 + 2^-12, 1 - 2^-12)
// the exact real part of a*w is 3*2^-12 + 2^-24 (a float holds it); single-
// precision products give 3*2^-12. For n = 4 and input a at index 1, dst[1]
// is exactly a*w[1] (forward) and a*conj(w[1])/4 (inverse). The templates
// (behind the forward routine) widen; the named single-precision inverse
// does not.
TEST(StockhamProductTest, TemplatesWidenNamedSinglePrecisionInverseDoesNot) {
  const float e = 0x1p-12f;
  const std::vector<Complex64> src = {0, Complex64(1 + e, 1), 0, 0};
  const float widened = 3 * e + 0x1p-24f;
  const float single = 3 * e;
  std::vector<Complex64> dst(4), scratch(4);

  const std::vector<Complex64> fwd_tw = {1, Complex64(1 + e, 1 - e), Complex64(-1, 0), 0};
  ASSERT_TRUE(forwardStockhamComplex64(dst, src, fwd_tw, scratch));
  EXPECT_EQ(dst[1].real(), widened);
  ASSERT_TRUE(stockhamForward<Complex64>(dst, src, fwd_tw, scratch));
  EXPECT_EQ(dst[1].real(), widened);

  const std::vector<Complex64> inv_tw = {1, Complex64(1 + e, -(1 - e)), Complex64(-1, 0), 0};
  ASSERT_TRUE(stockhamInverse<Complex64>(dst, src, inv_tw, scratch));
  EXPECT_EQ(dst[1].real(), widened / 4);
  ASSERT_TRUE(inverseStockhamComplex64(dst, src, inv_tw, scratch));
  EXPECT_EQ(dst[1].real(), single / 4);
  ASSERT_TRUE(stockhamInverseComplex64(dst, src, inv_tw, scratch));
  EXPECT_EQ(dst[1].real(), single / 4);
}

TEST(StockhamFunctionVariablesTest, HoldTheStockhamTransforms) {
  EXPECT_EQ(ForwardStockhamComplex64, &forwardStockhamComplex64);
  EXPECT_EQ(InverseStockhamComplex64, &inverseStockhamComplex64);
  EXPECT_EQ(ForwardStockhamComplex128, &forwardStockhamComplex128);
  EXPECT_EQ(InverseStockhamComplex128, &inverseStockhamComplex128);
}

}  // namespace
}  // namespace ravel::fft::kernels
