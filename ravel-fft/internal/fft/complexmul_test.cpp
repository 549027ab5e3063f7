#include "ravel-fft/internal/fft/complexmul.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fft/simd_adapters.h"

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

// Fakes for the element-wise entries of the kernel table: each records its
// name and writes a mark, so a test sees which kernel a gate chose.
std::vector<std::string>& FakeLog() {
  static std::vector<std::string> log;
  return log;
}

template <Complex T>
T Mark() {
  return T(-0.25, 4096);
}

template <Complex T>
void MarkAll(std::span<T> dst) {
  for (T& e : dst) e = Mark<T>();
}

template <Complex T>
void FakeMul(const char* name, std::span<T> dst) {
  FakeLog().push_back(name);
  MarkAll(dst);
}

simdElementwiseKernels FakeElementwise() {
  simdElementwiseKernels k;
  k.ComplexMulArrayComplex64AVX2Asm = [](std::span<Complex64> d, std::span<const Complex64>,
                                         std::span<const Complex64>) {
    FakeMul<Complex64>("ComplexMulArrayComplex64AVX2Asm", d);
  };
  k.ComplexMulArrayInPlaceComplex64AVX2Asm = [](std::span<Complex64> d,
                                                std::span<const Complex64>) {
    FakeMul<Complex64>("ComplexMulArrayInPlaceComplex64AVX2Asm", d);
  };
  k.ComplexMulArrayComplex128AVX2Asm = [](std::span<Complex128> d, std::span<const Complex128>,
                                          std::span<const Complex128>) {
    FakeMul<Complex128>("ComplexMulArrayComplex128AVX2Asm", d);
  };
  k.ComplexMulArrayInPlaceComplex128AVX2Asm = [](std::span<Complex128> d,
                                                 std::span<const Complex128>) {
    FakeMul<Complex128>("ComplexMulArrayInPlaceComplex128AVX2Asm", d);
  };
  k.ScaleComplex64AVX2Asm = [](std::span<Complex64> d, float) {
    FakeMul<Complex64>("ScaleComplex64AVX2Asm", d);
  };
  k.ScaleComplex128AVX2Asm = [](std::span<Complex128> d, double) {
    FakeMul<Complex128>("ScaleComplex128AVX2Asm", d);
  };
  k.ScaleComplex64SSE2Asm = [](std::span<Complex64> d, float) {
    FakeMul<Complex64>("ScaleComplex64SSE2Asm", d);
  };
  k.ScaleComplex128SSE2Asm = [](std::span<Complex128> d, double) {
    FakeMul<Complex128>("ScaleComplex128SSE2Asm", d);
  };
  return k;
}

struct RouteCase {
  std::string name;
  cpu::Features features;
  std::size_t n;
  // The kernels expected, in the order of the calls below; "" for none (the
  // portable loop ran).
  std::vector<std::string> want;
};

// The gates reach the kernels through the kernel table: the product, the
// in-place product and the scale kernel of the chosen path, each precision;
// the portable loop when the path has no kernel or its entry is empty. Only
// fakes run here, so every feature set is tried.
TEST(ComplexMulGateTest, GatesCallTheTableKernels) {
  cpu::Features sse2 = cpu::testutil::SSE2Features();
  cpu::Features fma = cpu::testutil::AVX2FMAFeatures();
  cpu::Features noFMA = cpu::testutil::AVX2NoFMAFeatures();
  cpu::Features forced = cpu::testutil::GenericForcedFeatures();
  const std::string m64 = "ComplexMulArrayComplex64AVX2Asm",
                    i64 = "ComplexMulArrayInPlaceComplex64AVX2Asm",
                    m128 = "ComplexMulArrayComplex128AVX2Asm",
                    i128 = "ComplexMulArrayInPlaceComplex128AVX2Asm",
                    a64 = "ScaleComplex64AVX2Asm", a128 = "ScaleComplex128AVX2Asm",
                    s64 = "ScaleComplex64SSE2Asm", s128 = "ScaleComplex128SSE2Asm";
  const std::vector<RouteCase> cases = {
      {"none", cpu::Features{}, 8, {"", "", "", "", "", ""}},
      {"sse2", sse2, 8, {"", "", "", "", s64, s128}},
      {"avx2_no_fma", noFMA, 8, {"", "", "", "", a64, a128}},
      {"fma_8", fma, 8, {m64, i64, m128, i128, a64, a128}},
      {"fma_3", fma, 3, {"", "", m128, i128, s64, a128}},
      {"fma_1", fma, 1, {"", "", "", "", s64, s128}},
      {"forced_8", forced, 8, {m64, i64, m128, i128, "", ""}},
  };
  simdKernelTable table = defaultSIMDKernels();
  table.elementwise = FakeElementwise();
  ScopedSIMDKernelsForTesting fakes(table);
  for (const RouteCase& c : cases) {
    cpu::ScopedFeaturesForTesting scoped(c.features);
    std::vector<std::string> got;
    auto check = [&](auto& dst, auto expectPortable) {
      using T = typename std::decay_t<decltype(dst)>::value_type;
      const bool faked = dst[0] == Mark<T>();
      got.push_back(faked ? FakeLog().back() : "");
      if (!faked) {
        EXPECT_EQ(dst[0], expectPortable) << c.name;
      }
    };
    FakeLog().clear();
    std::vector<Complex64> d64(c.n), a64v(c.n, Complex64(1, 2)), b64v(c.n, Complex64(3, -1));
    std::vector<Complex128> d128(c.n), a128v(c.n, Complex128(1, 2)),
        b128v(c.n, Complex128(3, -1));
    ComplexMulArray(std::span<Complex64>(d64), a64v, b64v);
    check(d64, Complex64(5, 5));
    d64 = a64v;
    ComplexMulArrayInPlace(std::span<Complex64>(d64), b64v);
    check(d64, Complex64(5, 5));
    ComplexMulArray(std::span<Complex128>(d128), a128v, b128v);
    check(d128, Complex128(5, 5));
    d128 = a128v;
    ComplexMulArrayInPlace(std::span<Complex128>(d128), b128v);
    check(d128, Complex128(5, 5));
    d64 = a64v;
    ScaleComplex64InPlace(d64, 2);
    check(d64, Complex64(2, 4));
    d128 = a128v;
    ScaleComplex128InPlace(d128, 2);
    check(d128, Complex128(2, 4));
    EXPECT_EQ(got, c.want) << c.name;
  }
  // Empty entries decline: the portable loops run.
  cpu::ScopedFeaturesForTesting scoped(fma);
  simdKernelTable empty = defaultSIMDKernels();
  empty.elementwise = {};
  ScopedSIMDKernelsForTesting none(empty);
  std::vector<Complex64> v(8, Complex64(1, 2));
  EXPECT_FALSE(complexMulArrayComplex64SIMD(v, v, v));
  EXPECT_FALSE(scaleComplex64SIMD(v, 2));
  EXPECT_EQ(v[0], Complex64(1, 2));
  ComplexMulArrayInPlace(std::span<Complex64>(v), v);
  EXPECT_EQ(v[7], Complex64(-3, 4));
}

template <class T>
class ComplexMulRoundingTest : public ::testing::Test {};
TYPED_TEST_SUITE(ComplexMulRoundingTest, Precisions);

// With the real kernels, under each feature set this processor runs: values
// whose product rounds differently fused ((1 + e)^2 - 1 keeps e^2) show the
// fused form where the AVX2 kernel computes in vector steps (and, double
// precision, in its tail) and the separately rounded form in the
// single-precision tail and in the portable loop.
TYPED_TEST(ComplexMulRoundingTest, FusedWhereTheKernelRuns) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  constexpr bool kSingle = std::same_as<T, Complex64>;
  constexpr std::size_t kLanes = kSingle ? 4 : 2;
  const R e = kSingle ? R(0x1p-12) : R(0x1p-27);
  const R fused = kSingle ? R(0x1p-11 + 0x1p-24) : R(0x1p-26 + 0x1p-54);
  const R separate = kSingle ? R(0x1p-11) : R(0x1p-26);
  const auto split = cpu::testutil::RunnableFeatureSets();
  cpu::testutil::ReportSkipped(split);
  for (const auto& set : split.runnable) {
    cpu::ScopedFeaturesForTesting scoped(set.features);
    for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000}) {
      const bool kernel = set.features.HasAVX2 && set.features.HasFMA && n >= kLanes;
      const std::size_t fusedBelow = !kernel ? 0 : kSingle ? n - n % 4 : n;
      const std::vector<T> p(n, T(1 + e, 1));
      std::vector<T> dst(n);
      ComplexMulArray(std::span<T>(dst), p, p);
      std::vector<T> in_place = p;
      ComplexMulArrayInPlace(std::span<T>(in_place), in_place);
      for (std::size_t i = 0; i < n; ++i) {
        const T want(i < fusedBelow ? fused : separate, 2 + 2 * e);
        EXPECT_EQ(dst[i], want) << set.name << " n=" << n << " i=" << i;
        EXPECT_EQ(in_place[i], want) << set.name << " n=" << n << " i=" << i;
      }
    }
  }
}

// Scaling by 0 under each runnable feature set and length: finite parts
// become zeros of their sign, infinite parts NaN, each part on its own.
TYPED_TEST(ComplexMulRoundingTest, ScalingByZeroPartByPart) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  const R inf = std::numeric_limits<R>::infinity();
  const auto split = cpu::testutil::RunnableFeatureSets();
  for (const auto& set : split.runnable) {
    cpu::ScopedFeaturesForTesting scoped(set.features);
    for (std::size_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 1000}) {
      std::vector<T> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = i % 2 ? T(-5, inf) : T(-inf, 3);
      if constexpr (std::same_as<T, Complex64>) {
        ScaleComplex64InPlace(v, 0);
      } else {
        ScaleComplex128InPlace(v, 0);
      }
      for (std::size_t i = 0; i < n; ++i) {
        const R finite = i % 2 ? v[i].real() : v[i].imag();
        const R infinite = i % 2 ? v[i].imag() : v[i].real();
        EXPECT_TRUE(std::isnan(infinite)) << set.name << " n=" << n << " i=" << i;
        EXPECT_EQ(finite, 0) << set.name << " n=" << n << " i=" << i;
        EXPECT_EQ(std::signbit(finite), i % 2 == 1) << set.name << " n=" << n << " i=" << i;
      }
    }
  }
}

}  // namespace
}  // namespace ravel::fft::fft
