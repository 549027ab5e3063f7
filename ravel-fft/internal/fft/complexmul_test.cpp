#include "ravel-fft/internal/fft/complexmul.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"

namespace ravel::fft::fft {
namespace {

// Feature sets the tests run under: every gate decision is taken through the
// override, and results must not depend on it.
struct Level {
  std::string name;
  cpu::Features features;
};

std::vector<Level> Levels() {
  cpu::Features none;
  cpu::Features sse2;
  sse2.HasSSE = sse2.HasSSE2 = true;
  cpu::Features avx2 = sse2;
  avx2.HasAVX = avx2.HasAVX2 = true;
  cpu::Features avx2fma = avx2;
  avx2fma.HasFMA = true;
  cpu::Features forced = avx2fma;
  forced.ForceGeneric = true;
  // Only the sets this processor can execute; the others are reported.
  std::vector<Level> levels;
  for (Level& level : std::vector<Level>{{"none", none},
                                         {"sse2", sse2},
                                         {"avx2", avx2},
                                         {"avx2fma", avx2fma},
                                         {"avx2fma_forcegeneric", forced},
                                         {"detected", cpu::DetectFeatures()}}) {
    if (cpu::testutil::ProcessorRuns(level.features)) {
      levels.push_back(std::move(level));
    } else {
      std::printf("[ skipped  ] feature set %s: this processor lacks it\n", level.name.c_str());
    }
  }
  return levels;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <class T>
class ComplexMulTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(ComplexMulTest, Precisions);

// Small integers multiply exactly: compare with the product formed in integer
// arithmetic, for lengths around the kernels' thresholds, at every level, out
// of place, into a, and in place.
TYPED_TEST(ComplexMulTest, ExactProductsForSmallIntegers) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  for (const Level& level : Levels()) {
    cpu::ScopedFeaturesForTesting scoped(level.features);
    for (std::size_t n = 0; n <= 9; ++n) {
      std::vector<T> a(n), b(n), want(n);
      for (std::size_t i = 0; i < n; ++i) {
        const long ar = static_cast<long>(i) - 3, ai = 2 * static_cast<long>(i) + 1;
        const long br = 5 - static_cast<long>(i), bi = static_cast<long>(i * i) - 7;
        a[i] = T(static_cast<R>(ar), static_cast<R>(ai));
        b[i] = T(static_cast<R>(br), static_cast<R>(bi));
        want[i] = T(static_cast<R>(ar * br - ai * bi), static_cast<R>(ar * bi + ai * br));
      }
      std::vector<T> dst(n, T(99, 99));
      ComplexMulArray(std::span<T>(dst), a, b);
      EXPECT_TRUE(SameBits(dst, want)) << level.name << " n=" << n;

      std::vector<T> into_a = a;
      ComplexMulArray(std::span<T>(into_a), into_a, b);
      EXPECT_TRUE(SameBits(into_a, want)) << level.name << " n=" << n;

      std::vector<T> in_place = a;
      ComplexMulArrayInPlace(std::span<T>(in_place), b);
      EXPECT_TRUE(SameBits(in_place, want)) << level.name << " n=" << n;

      std::vector<T> by_name = a;
      if constexpr (std::same_as<T, Complex64>) {
        ComplexMulArrayInPlaceComplex64(by_name, b);
      } else {
        ComplexMulArrayInPlaceComplex128(by_name, b);
      }
      EXPECT_TRUE(SameBits(by_name, want)) << level.name << " n=" << n;
    }
  }
}

// The product is the plain formula, without the infinity recovery of
// std::complex: (inf, inf) * (1, 0) is (NaN, NaN); only dst's length counts.
TYPED_TEST(ComplexMulTest, PlainFormulaAndDestinationLength) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  const R inf = std::numeric_limits<R>::infinity();
  const std::vector<T> a = {T(inf, inf), T(2, 0), T(1, 1)};
  const std::vector<T> b = {T(1, 0), T(0, 3), T(1, -1)};
  std::vector<T> dst(2);
  ComplexMulArray(std::span<T>(dst), a, b);
  EXPECT_TRUE(std::isnan(dst[0].real()));
  EXPECT_TRUE(std::isnan(dst[0].imag()));
  EXPECT_EQ(dst[1], T(0, 6));
}

// A source shorter than dst is a contract violation, not a read past its end.
TYPED_TEST(ComplexMulTest, ShortSourceFaults) {
  using T = TypeParam;
  std::vector<T> dst(4), a(4), b(3);
  EXPECT_THROW(ComplexMulArray(std::span<T>(dst), a, b), base::Fault);
  EXPECT_THROW(ComplexMulArray(std::span<T>(dst), b, a), base::Fault);
  EXPECT_THROW(ComplexMulArrayInPlace(std::span<T>(dst), b), base::Fault);
}

TYPED_TEST(ComplexMulTest, Scaling) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  const R inf = std::numeric_limits<R>::infinity();
  const R nan = std::numeric_limits<R>::quiet_NaN();
  auto scale = [](std::vector<T>& v, R s) {
    if constexpr (std::same_as<T, Complex64>) {
      ScaleComplex64InPlace(v, s);
    } else {
      ScaleComplex128InPlace(v, s);
    }
  };
  for (const Level& level : Levels()) {
    cpu::ScopedFeaturesForTesting scoped(level.features);
    SCOPED_TRACE(level.name);
    for (std::size_t n = 0; n <= 9; ++n) {
      std::vector<T> v(n), want(n);
      for (std::size_t i = 0; i < n; ++i) {
        v[i] = T(static_cast<R>(i) + 1, -3 * static_cast<R>(i));
        want[i] = T((static_cast<R>(i) + 1) / 2, -3 * static_cast<R>(i) / 2);
      }
      scale(v, 0.5);
      EXPECT_TRUE(SameBits(v, want)) << n;
      ScaleInPlace(std::span<T>(v), 2.0);
      scale(v, 0.5);
      EXPECT_TRUE(SameBits(v, want)) << n;
    }
    // A scale of 1 touches nothing, NaNs included; a NaN scale is applied.
    std::vector<T> odd = {T(nan, 1), T(2, -nan)};
    const auto odd0 = odd;
    scale(odd, 1);
    EXPECT_TRUE(SameBits(odd, odd0));
    std::vector<T> v = {T(1, 2)};
    scale(v, nan);
    EXPECT_TRUE(std::isnan(v[0].real()) && std::isnan(v[0].imag()));
    // Each part on its own: an infinite part does not spread NaN.
    std::vector<T> big = {T(inf, 0), T(0, -inf), T(inf, 3)};
    scale(big, 2);
    EXPECT_EQ(big[0], T(inf, 0));
    EXPECT_EQ(big[1], T(0, -inf));
    EXPECT_EQ(big[2], T(inf, 6));
    std::vector<T> empty;
    scale(empty, 3);
    ScaleInPlace(std::span<T>(empty), 3.0);
    EXPECT_TRUE(empty.empty());
  }
}

// Single precision receives the scale rounded to float: a double that rounds
// to 1 leaves the data untouched; 0.1 scales by 0.1f.
TEST(ScaleInPlaceTest, SinglePrecisionRoundsTheScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Complex64> v = {Complex64(nan, 3)};
  ScaleInPlace(std::span<Complex64>(v), 1.0 + 0x1p-30);
  EXPECT_EQ(v[0].imag(), 3.0f);
  std::vector<Complex64> w = {Complex64(3, 7)};
  ScaleInPlace(std::span<Complex64>(w), 0.1);
  EXPECT_EQ(w[0], Complex64(3 * 0.1f, 7 * 0.1f));
}

struct PathCase {
  std::string name;
  cpu::Features features;
  std::size_t n;
  simdPath mul64, mul128, scale64, scale128;
};

// The gates' choices, taken through the feature override.
TEST(ComplexMulGateTest, ChoicesFollowFeaturesAndLength) {
  const auto levels = Levels();
  const cpu::Features none = levels[0].features, sse2 = levels[1].features,
                      avx2 = levels[2].features, fma = levels[3].features,
                      forced = levels[4].features;
  using P = simdPath;
  const std::vector<PathCase> cases = {
      {"none", none, 8, P::kPortable, P::kPortable, P::kPortable, P::kPortable},
      {"sse2", sse2, 8, P::kPortable, P::kPortable, P::kSSE2, P::kSSE2},
      {"avx2_no_fma_4", avx2, 4, P::kPortable, P::kPortable, P::kAVX2, P::kAVX2},
      {"avx2_no_fma_3", avx2, 3, P::kPortable, P::kPortable, P::kSSE2, P::kAVX2},
      {"fma_3", fma, 3, P::kPortable, P::kAVX2, P::kSSE2, P::kAVX2},
      {"fma_4", fma, 4, P::kAVX2, P::kAVX2, P::kAVX2, P::kAVX2},
      {"fma_2", fma, 2, P::kPortable, P::kAVX2, P::kSSE2, P::kAVX2},
      {"fma_1", fma, 1, P::kPortable, P::kPortable, P::kSSE2, P::kSSE2},
      {"fma_0", fma, 0, P::kPortable, P::kPortable, P::kPortable, P::kPortable},
      // ForceGeneric stops the scaling kernels only.
      {"forced_4", forced, 4, P::kAVX2, P::kAVX2, P::kPortable, P::kPortable},
  };
  for (const PathCase& c : cases) {
    cpu::ScopedFeaturesForTesting scoped(c.features);
    EXPECT_EQ(complexMulPath<Complex64>(c.n), c.mul64) << c.name;
    EXPECT_EQ(complexMulPath<Complex128>(c.n), c.mul128) << c.name;
    EXPECT_EQ(scalePath<Complex64>(c.n), c.scale64) << c.name;
    EXPECT_EQ(scalePath<Complex128>(c.n), c.scale128) << c.name;
  }
}

// Without the SIMD kernel set every gate declines (except that an empty
// scaling is done unless ForceGeneric is set), so the portable loops run.
TEST(ComplexMulGateTest, GatesDeclineWithoutKernels) {
  for (const Level& level : Levels()) {
    cpu::ScopedFeaturesForTesting scoped(level.features);
    std::vector<Complex64> a64(8, Complex64(1, 2));
    std::vector<Complex128> a128(8, Complex128(1, 2));
    EXPECT_FALSE(complexMulArrayComplex64SIMD(a64, a64, a64)) << level.name;
    EXPECT_FALSE(complexMulArrayComplex128SIMD(a128, a128, a128)) << level.name;
    EXPECT_FALSE(complexMulArrayInPlaceComplex64SIMD(a64, a64)) << level.name;
    EXPECT_FALSE(complexMulArrayInPlaceComplex128SIMD(a128, a128)) << level.name;
    EXPECT_FALSE(scaleComplex64SIMD(a64, 2)) << level.name;
    EXPECT_FALSE(scaleComplex128SIMD(a128, 2)) << level.name;
    EXPECT_EQ(a64[0], Complex64(1, 2));
    EXPECT_EQ(a128[0], Complex128(1, 2));
    const bool done = !level.features.ForceGeneric;
    EXPECT_EQ(scaleComplex64SIMD({}, 2), done) << level.name;
    EXPECT_EQ(scaleComplex128SIMD({}, 2), done) << level.name;
  }
}

}  // namespace
}  // namespace ravel::fft::fft
