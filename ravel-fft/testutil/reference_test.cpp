/*
 * Checks the long-double references against results known by hand and then against one another.
 * NaiveDFT is pinned first to small exact spectra, and it then serves as the yardstick for
 * ReferenceFFT, whose bins are also held against DirectBin. The remaining tests cover the noise
 * source, the twiddle table and the error measure with its tolerance. The tests share no state and
 * can run in any order.
 */
#include "ravel-fft/testutil/reference.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace ravel::fft::testutil {
namespace {

TEST(ReferenceTest, NaiveDFTOfSmallInputsByHand) {
  // x = (1, 2, 3, 4): X = (10, -2+2i, -2, -2-2i).
  const std::vector<LongComplex> x = {1, 2, 3, 4};
  const auto fwd = NaiveDFT(std::span<const LongComplex>(x), false);
  const std::vector<LongComplex> want = {{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}};
  EXPECT_LE(RelativeRMSError(std::span<const LongComplex>(fwd), want), 1e-18L);
  // Round trip: the inverse divides by n, so transforming the spectrum back must give x itself and
  // not 4x.
  const auto back = NaiveDFT(std::span<const LongComplex>(fwd), true);
  EXPECT_LE(RelativeRMSError(std::span<const LongComplex>(back), x), 1e-18L);
  EXPECT_TRUE(NaiveDFT(std::span<const LongComplex>(), false).empty());
}

TEST(ReferenceTest, NaiveDFTOfCosineIsTwoSpikes) {
  const std::size_t n = 12;  // not a power of two
  std::vector<LongComplex> x(n);
  for (std::size_t j = 0; j < n; ++j) {
    // A cosine of 3 cycles is half the sum of exp(+i..) and exp(-i..), so bins 3 and 12 - 3 = 9
    // each hold n/2 = 6 and the others 0.
    x[j] = std::cos(2.0L * std::numbers::pi_v<long double> * 3 * j / n);
  }
  const auto got = NaiveDFT(std::span<const LongComplex>(x), false);
  std::vector<LongComplex> want(n);
  want[3] = want[n - 3] = static_cast<long double>(n) / 2;
  EXPECT_LE(RelativeRMSError(std::span<const LongComplex>(got), want), 1e-17L);
}

TEST(ReferenceTest, RadixTwoAgreesWithNaiveAndDirectBins) {
  // Powers of two, as ReferenceFFT demands. It is called directly because ReferenceTransform would
  // pick the naive DFT at these lengths.
  for (std::size_t n : {1u, 2u, 8u, 256u, 2048u}) {
    for (bool inverse : {false, true}) {
      const auto x = Noise<Complex128>(n, n);
      const auto fft = ReferenceFFT(std::span<const Complex128>(x), inverse);
      const auto dft = NaiveDFT(std::span<const Complex128>(x), inverse);
      EXPECT_LE(RelativeRMSError(std::span<const LongComplex>(fft), dft), 1e-17L) << n;
      // For n = 8 these are bins 0, 2 and 7; for n = 1 all three are bin 0.
      for (std::size_t k : {std::size_t{0}, n / 3, n - 1}) {
        const LongComplex d = DirectBin(std::span<const Complex128>(x), k, inverse) - fft[k];
        // The difference is absolute, and a forward bin of noise grows like sqrt(n), so the bound
        // grows with it.
        EXPECT_LE(std::abs(d), 1e-16L * std::sqrt(static_cast<long double>(n))) << n << " " << k;
      }
    }
  }
}

TEST(ReferenceTest, NoiseIsDeterministicAndSharedByBothPrecisions) {
  const auto a = Noise<Complex64>(1000, 3);
  const auto b = Noise<Complex128>(1000, 3);
  const auto c = Noise<Complex64>(1000, 4);
  ASSERT_EQ(a.size(), 1000u);
  bool differs = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Widening a float to double is exact, so equality is the right comparison here.
    EXPECT_EQ(static_cast<double>(a[i].real()), b[i].real());
    EXPECT_EQ(static_cast<double>(a[i].imag()), b[i].imag());
    EXPECT_GE(a[i].real(), -1.0f);
    EXPECT_LT(a[i].real(), 1.0f);
    differs = differs || a[i] != c[i];
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(Noise<Complex64>(1000, 3), a);
}

TEST(ReferenceTest, TwiddleTableEntries) {
  const auto w = TwiddleTable<Complex128>(8);
  ASSERT_EQ(w.size(), 8u);
  EXPECT_EQ(w[0], Complex128(1, 0));
  // The angle uses a rounded pi, so the cosine may leave a tiny residue, while the sine still
  // rounds to exactly -1.
  EXPECT_NEAR(w[2].real(), 0, 1e-17);
  EXPECT_EQ(w[2].imag(), -1);
  EXPECT_EQ(w[1].real(), std::sqrt(0.5));
  EXPECT_EQ(w[1].imag(), -std::sqrt(0.5));
}

TEST(ReferenceTest, RelativeRMSErrorAndTolerance) {
  const std::vector<Complex64> got = {{1, 0}, {0, 1}};
  const std::vector<LongComplex> want = {{1, 0}, {0, 2}};
  // The second element is off by 1 and want has power 1 + 4 = 5, which gives sqrt(1/5).
  EXPECT_NEAR(static_cast<double>(RelativeRMSError(std::span<const Complex64>(got), want)),
              std::sqrt(1.0 / 5.0), 1e-15);
  const std::vector<Complex64> bad = {{NAN, 0}, {0, 1}};
  EXPECT_TRUE(std::isinf(RelativeRMSError(std::span<const Complex64>(bad), want)));
  const std::vector<LongComplex> zeros(2);
  // With want all zero the result is the absolute RMS: sqrt((1 + 1)/2) = 1.
  EXPECT_NEAR(static_cast<double>(RelativeRMSError(std::span<const Complex64>(got), zeros)), 1.0,
              1e-15);
  EXPECT_EQ(RMSTolerance<Complex128>(1024, 1.0),
            10.0L * static_cast<long double>(std::numeric_limits<double>::epsilon()));
  // log2 1 is 0 and is raised to 1, so the tolerance is just 2 epsilons.
  EXPECT_EQ(RMSTolerance<Complex64>(1, 2.0),
            2.0L * static_cast<long double>(std::numeric_limits<float>::epsilon()));
}

}  // namespace
}  // namespace ravel::fft::testutil
