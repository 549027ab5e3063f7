#include "ravel-fft/internal/kernels/radix4.h"

#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::kernels {
namespace {

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <class T>
class Radix4Test : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(Radix4Test, Precisions);

// The radix-4 result agrees with the radix-2 transform on the same input.
TYPED_TEST(Radix4Test, AgreesWithRadix2) {
  using T = TypeParam;
  for (std::size_t n = 4; n <= 65536; n *= 4) {
    const auto x = testutil::Noise<T>(n, 31);
    const auto tw = testutil::TwiddleTable<T>(n);
    for (bool inverse : {false, true}) {
      std::vector<T> r4(n), r2(n), scratch(n);
      ASSERT_TRUE(radix4Transform<T>(r4, x, tw, scratch, inverse));
      ASSERT_TRUE(inverse ? ditInverseBitrev<T>(r2, x, tw, scratch, {})
                          : ditForwardBitrev<T>(r2, x, tw, scratch, {}));
      const auto wide = testutil::Widen(std::span<const T>(r2));
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(r4), wide),
                testutil::RMSTolerance<T>(n, 8))
          << n;
    }
  }
}

// n = 4 is one stage that reads twiddle[0] only; larger lengths read entries
// below 3n/4 only.
TYPED_TEST(Radix4Test, ReadsOnlyTheTwiddleEntriesItNeeds) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (std::size_t n : {4u, 64u, 1024u}) {
    const auto x = testutil::Noise<T>(n, 3);
    auto tw = testutil::TwiddleTable<T>(n);
    for (std::size_t k = (n == 4 ? 1 : 3 * n / 4); k < n; ++k) tw[k] = T(nan, nan);
    for (bool inverse : {false, true}) {
      std::vector<T> dst(n), scratch(n);
      ASSERT_TRUE(radix4Transform<T>(dst, x, tw, scratch, inverse));
      const auto want = testutil::NaiveDFT(std::span<const T>(x), inverse);
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
                testutil::RMSTolerance<T>(n))
          << n;
    }
  }
}

// The single-precision transform multiplies in single precision: with
// a = (1 + 2^-12, 1) and w = (1 + 2^-12, 1 - 2^-12) the real part of a*w
// rounds to 3*2^-12 (the exact value is 3*2^-12 + 2^-24). For n = 16 and
// input a at index 1, dst[1] is a*w[1] (forward) and a*conj(w[1])/16
// (inverse).
TEST(Radix4ProductTest, SinglePrecisionMultipliesInSinglePrecision) {
  const float e = 0x1p-12f;
  std::vector<Complex64> src(16);
  src[1] = Complex64(1 + e, 1);
  std::vector<Complex64> dst(16), scratch(16);
  auto tw = testutil::TwiddleTable<Complex64>(16);

  tw[1] = Complex64(1 + e, 1 - e);
  ASSERT_TRUE(radix4TransformComplex64(dst, src, tw, scratch, false));
  EXPECT_EQ(dst[1].real(), 3 * e);
  ASSERT_TRUE(radix4Forward<Complex64>(dst, src, tw, scratch));
  EXPECT_EQ(dst[1].real(), 3 * e);

  tw[1] = Complex64(1 + e, -(1 - e));
  ASSERT_TRUE(radix4TransformComplex64(dst, src, tw, scratch, true));
  EXPECT_EQ(dst[1].real(), 3 * e / 16);
  ASSERT_TRUE(radix4Inverse<Complex64>(dst, src, tw, scratch));
  EXPECT_EQ(dst[1].real(), 3 * e / 16);
}

// The named single-precision routine and the template give the same bits.
TEST(Radix4ProductTest, NamedSinglePrecisionRoutineEqualsTemplate) {
  const std::size_t n = 4096;
  const auto x = testutil::Noise<Complex64>(n, 9);
  const auto tw = testutil::TwiddleTable<Complex64>(n);
  for (bool inverse : {false, true}) {
    std::vector<Complex64> a(n), b(n), scratch(n);
    ASSERT_TRUE(radix4TransformComplex64(a, x, tw, scratch, inverse));
    ASSERT_TRUE(radix4Transform<Complex64>(b, x, tw, scratch, inverse));
    EXPECT_TRUE(SameBits(a, b));
  }
}

}  // namespace
}  // namespace ravel::fft::kernels
