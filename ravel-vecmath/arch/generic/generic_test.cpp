// The dither generator's output as noise. The three forms draw identically
// (ravel-vecmath/arch/arch_test.cpp), so the portable form stands for all.
#include "ravel-vecmath/arch/generic/generic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace ravel::vecmath::arch::generic {
namespace {

constexpr std::size_t kValues = 1'000'000;

// seeded(): 64 words from a fixed splitmix64 stream.
DitherField seeded() {
  DitherField f;
  std::uint64_t s = 0x2545F4914F6CDD1Dull;
  for (auto& w : f) {
    s += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    w = static_cast<std::uint32_t>(z ^ (z >> 31));
  }
  return f;
}

// noise(n, scale): n values from the seeded state, made in calls of 4096.
std::vector<double> noise(std::size_t n, double scale) {
  DitherField field = seeded();
  std::vector<double> out(n);
  std::int64_t pos = 0;
  for (std::size_t i = 0; i < n; i += 4096) {
    const std::size_t len = std::min<std::size_t>(4096, n - i);
    pos = GenerateTPDF(std::span(out).subspan(i, len), scale, field, pos);
  }
  return out;
}

TEST(DitherNoiseTest, DoesNotRepeatWithinAMillionValues) {
  // A sequence that repeated with any period below 10^6 would repeat a pair
  // of consecutive raw values; among 10^6 pairs of noise, a chance repeat of
  // one 64-bit pair has a probability near 10^-7.
  const std::vector<double> raw = noise(kValues, 1.0);
  std::unordered_set<std::uint64_t> pairs;
  pairs.reserve(kValues);
  for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
    const auto hi = static_cast<std::uint32_t>(static_cast<std::int32_t>(raw[i]));
    const auto lo = static_cast<std::uint32_t>(static_cast<std::int32_t>(raw[i + 1]));
    ASSERT_TRUE(pairs.insert((std::uint64_t{hi} << 32) | lo).second)
        << "values " << i << " and " << i + 1 << " occurred before";
  }
}

TEST(DitherNoiseTest, HasTheTriangularDistribution) {
  // Scaled by 2^-31 the noise lies in [-1, 1) with density 1 - |x|: mean 0,
  // variance 1/6.
  const std::vector<double> x = noise(kValues, 0x1p-31);
  const double n = static_cast<double>(x.size());
  double sum = 0, sumSq = 0;
  constexpr int kBins = 20;
  std::vector<double> hist(kBins, 0);
  for (double v : x) {
    ASSERT_GE(v, -1.0);
    ASSERT_LT(v, 1.0);
    sum += v;
    sumSq += v * v;
    hist[std::min(kBins - 1, static_cast<int>((v + 1) * (kBins / 2)))] += 1;
  }
  const double mean = sum / n;
  const double variance = sumSq / n - mean * mean;
  // Five standard errors: sqrt(1/6 / n) for the mean, and for the variance
  // sqrt((E[x^4] - 1/36) / n) with E[x^4] = 1/15.
  EXPECT_NEAR(mean, 0.0, 5 * std::sqrt(1.0 / 6 / n));
  EXPECT_NEAR(variance, 1.0 / 6, 5 * std::sqrt((1.0 / 15 - 1.0 / 36) / n));
  // Each bin within five standard deviations of its expected count.
  for (int b = 0; b < kBins; ++b) {
    const double lo = -1 + 2.0 * b / kBins, hi = lo + 2.0 / kBins;
    auto cdf = [](double t) { return t < 0 ? (1 + t) * (1 + t) / 2 : 1 - (1 - t) * (1 - t) / 2; };
    const double p = cdf(hi) - cdf(lo);
    EXPECT_NEAR(hist[b], n * p, 5 * std::sqrt(n * p * (1 - p))) << "bin " << b;
  }
}

TEST(DitherNoiseTest, AZeroStateIsSilent) {
  DitherField field{};
  std::vector<double> out(100, 1.0);
  EXPECT_EQ(GenerateTPDF(out, 1.0, field, 7), (7 + 200) % 64);
  EXPECT_EQ(out, std::vector<double>(100, 0.0));
  EXPECT_EQ(field, DitherField{});
}

}  // namespace
}  // namespace ravel::vecmath::arch::generic
