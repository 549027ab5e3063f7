#include "ravel-fft/internal/fft/mixed_radix_avx2_path.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/internal/fft/mixed_radix_stages.h"
#include "ravel-fft/internal/fft/mixed_radix_testing.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::fft {
namespace {

using testing::MulL;
using testing::UnitRoot;
using testutil::LongComplex;

// ---------------------------------------------------------------------------
// Stand-in stage kernels. They keep the kernels' contract (columns below
// span rounded down to the vector width, nothing else; all reads of a column
// before its writes) and record every call. In marker mode they write a fixed
// marker instead of the column's outputs, so a test can see exactly which
// columns the kernel did and which the tail.

struct KernelCall {
  std::int64_t radix;
  std::int64_t span;
  bool inverse;
  bool aliased;  // dst is input
};

struct FakeKernelState {
  std::mutex mu;
  std::vector<KernelCall> calls;
  bool markerMode = false;
};

FakeKernelState& Fake() {
  static FakeKernelState state;
  return state;
}

template <Complex T>
T Marker() {
  return T(1234.5f, -678.25f);
}

template <Complex T, int R>
void fakeStage(std::span<T> dst, std::span<const T> input, std::span<const T> table,
               std::int64_t span, bool inverse) {
  bool marker = false;
  {
    std::lock_guard lock(Fake().mu);
    Fake().calls.push_back({R, span, inverse, dst.data() == input.data()});
    marker = Fake().markerMode;
  }
  const std::int64_t m = span - span % mixedRadixStageLanes<T>;
  for (std::int64_t k = 0; k < m; ++k) {
    LongComplex a[R];
    for (int j = 0; j < R; ++j) {
      const std::size_t i = static_cast<std::size_t>(k + j * span);
      const LongComplex x(input[i].real(), input[i].imag());
      const LongComplex w(table[i].real(), table[i].imag());
      a[j] = j == 0 ? x : MulL(x, w);
    }
    for (int q = 0; q < R; ++q) {
      LongComplex y = 0;
      for (int j = 0; j < R; ++j) y += MulL(a[j], UnitRoot(j * q, R, inverse));
      dst[static_cast<std::size_t>(k + q * span)] =
          marker ? Marker<T>()
                 : T(static_cast<fftypes::Real<T>>(y.real()), static_cast<fftypes::Real<T>>(y.imag()));
    }
  }
}

template <Complex T>
constexpr MixedRadixStageKernels<T> kFakeKernels{fakeStage<T, 3>, fakeStage<T, 5>,
                                                 fakeStage<T, 7>, fakeStage<T, 11>};

// ScopedKernelTables: installs kernel tables for both precisions (nullptr
// closes the gate) and puts the start-up tables back afterwards.
class ScopedKernelTables {
 public:
  ScopedKernelTables(const MixedRadixStageKernels<Complex64>* k64,
                     const MixedRadixStageKernels<Complex128>* k128)
      : saved64_(registeredMixedRadixStageKernels<Complex64>()),
        saved128_(registeredMixedRadixStageKernels<Complex128>()) {
    RegisterMixedRadixStageKernels64(k64);
    RegisterMixedRadixStageKernels128(k128);
  }
  ~ScopedKernelTables() {
    RegisterMixedRadixStageKernels64(saved64_);
    RegisterMixedRadixStageKernels128(saved128_);
  }
  ScopedKernelTables(const ScopedKernelTables&) = delete;
  ScopedKernelTables& operator=(const ScopedKernelTables&) = delete;

 private:
  const MixedRadixStageKernels<Complex64>* saved64_;
  const MixedRadixStageKernels<Complex128>* saved128_;
};

// ScopedFakeKernels: registers the stand-ins for both precisions, and the
// previous tables again afterwards.
class ScopedFakeKernels {
 public:
  explicit ScopedFakeKernels(bool markerMode)
      : tables_(&kFakeKernels<Complex64>, &kFakeKernels<Complex128>) {
    std::lock_guard lock(Fake().mu);
    Fake().calls.clear();
    Fake().markerMode = markerMode;
  }
  ScopedFakeKernels(const ScopedFakeKernels&) = delete;
  ScopedFakeKernels& operator=(const ScopedFakeKernels&) = delete;

  static std::vector<KernelCall> Calls() {
    std::lock_guard lock(Fake().mu);
    return Fake().calls;
  }

 private:
  ScopedKernelTables tables_;
};

template <class T>
class MixedRadixAVX2PathTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(MixedRadixAVX2PathTest, Precisions);

struct Stage {
  std::int64_t n;
  std::int64_t radix;
};

// Stages that get a table (n - span >= 64) for each SIMD radix.
constexpr Stage kSIMDStages[] = {{77, 11}, {96, 3}, {85, 5}, {77, 7}, {121, 11}, {385, 5}};

// Without a registered kernel table the gate stays closed on every
// processor, this one included.
TYPED_TEST(MixedRadixAVX2PathTest, GateClosedWithoutRegisteredKernels) {
  using T = TypeParam;
  const ScopedKernelTables none(nullptr, nullptr);
  EXPECT_EQ(registeredMixedRadixStageKernels<T>(), nullptr);
  const auto table = stageTwiddle<T>(96, 3, 1, 96, false);
  const std::vector<T> input = testutil::Noise<T>(96, 2);
  for (bool forced : {false, true}) {
    std::optional<cpu::ScopedFeaturesForTesting> scoped;
    if (forced) scoped.emplace(cpu::testutil::AVX2FMAFeatures());
    std::vector<T> dst(96, Marker<T>());
    EXPECT_FALSE(mixedRadixStageAsm<T>(dst, input, table, 96, 32, 3, false));
    EXPECT_EQ(dst, std::vector<T>(96, Marker<T>()));
  }
}

TYPED_TEST(MixedRadixAVX2PathTest, GateNeedsAVX2AndFMAAndAKernelForTheRadix) {
  using T = TypeParam;
  const ScopedFakeKernels fakes(/*markerMode=*/false);
  const auto table = stageTwiddle<T>(128, 4, 1, 128, false);
  const auto table3 = stageTwiddle<T>(96, 3, 1, 96, false);
  const std::vector<T> input = testutil::Noise<T>(128, 2);
  std::vector<T> dst(128, Marker<T>());
  const std::vector<T> untouched = dst;
  for (const auto& named : cpu::testutil::AllFeatureSets()) {
    if (named.features.HasAVX2 && named.features.HasFMA) continue;
    const cpu::ScopedFeaturesForTesting scoped(named.features);
    EXPECT_FALSE(mixedRadixStageAsm<T>(dst, input, table3, 96, 32, 3, false)) << named.name;
  }
  {
    const cpu::ScopedFeaturesForTesting scoped(cpu::testutil::AVX2FMAFeatures());
    // Radices without a kernel family, short spans, short buffers.
    EXPECT_FALSE(mixedRadixStageAsm<T>(dst, input, table, 128, 64, 2, false));
    EXPECT_FALSE(mixedRadixStageAsm<T>(dst, input, table, 128, 32, 4, false));
    EXPECT_FALSE(mixedRadixStageAsm<T>(dst, input, table, 128, 16, 8, false));
    EXPECT_FALSE(mixedRadixStageAsm<T>(dst, input, table, 9, 3, 3, false));
    EXPECT_FALSE(mixedRadixStageAsm<T>(dst, input, table3.first(95), 96, 32, 3, false));
    EXPECT_FALSE(mixedRadixStageAsm<T>(std::span<T>(dst).first(95), input, table3, 96, 32, 3,
                                       false));
    EXPECT_TRUE(ScopedFakeKernels::Calls().empty());
    EXPECT_EQ(dst, untouched);
    EXPECT_TRUE(mixedRadixStageAsm<T>(dst, input, table3, 96, 32, 3, true));
  }
  const auto calls = ScopedFakeKernels::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].radix, 3);
  EXPECT_EQ(calls[0].span, 32);
  EXPECT_TRUE(calls[0].inverse);
}

// The kernel does the columns below span rounded down to the vector width
// (4 single, 2 double precision), the portable tail the rest.
TYPED_TEST(MixedRadixAVX2PathTest, KernelColumnsThenTail) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting scoped(cpu::testutil::AVX2FMAFeatures());
  const ScopedFakeKernels fakes(/*markerMode=*/true);
  for (const Stage& s : kSIMDStages) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n=" << s.n << " radix=" << s.radix
                                        << " inverse=" << inverse);
      const std::int64_t span = s.n / s.radix;
      const std::int64_t m = span - span % mixedRadixStageLanes<T>;
      const auto table = stageTwiddle<T>(s.n, s.radix, 1, s.n, inverse);
      ASSERT_EQ(table.size(), static_cast<std::size_t>(s.n));
      const std::vector<T> input = testutil::Noise<T>(static_cast<std::size_t>(s.n), 4);
      const auto want = testing::ReferenceStage<T>(input, s.n, span, s.radix, inverse);
      std::vector<T> dst(static_cast<std::size_t>(s.n));
      ASSERT_TRUE(mixedRadixStageAsm<T>(dst, input, table, s.n, span, s.radix, inverse));
      const auto tol = testutil::RMSTolerance<T>(static_cast<std::size_t>(s.n), 4);
      for (std::int64_t q = 0; q < s.radix; ++q) {
        for (std::int64_t k = 0; k < span; ++k) {
          const std::size_t i = static_cast<std::size_t>(k + q * span);
          if (k < m) {
            EXPECT_EQ(dst[i], Marker<T>()) << i;
          } else {
            const LongComplex d(dst[i].real() - want[i].real(), dst[i].imag() - want[i].imag());
            EXPECT_LE(std::abs(d), 8 * tol * std::sqrt(static_cast<long double>(s.radix)))
                << i;
          }
        }
      }
    }
  }
  // Single precision: 77/11 has span 7, so the kernel does 4 columns and the
  // tail 3; double precision 6 and 1. 96/3 and 85/5: 32 and 16 in both.
  static_assert(7 - 7 % mixedRadixStageLanes<Complex64> == 4);
  static_assert(7 - 7 % mixedRadixStageLanes<Complex128> == 6);
  EXPECT_EQ(ScopedFakeKernels::Calls().size(), 2 * std::size(kSIMDStages));
}

TYPED_TEST(MixedRadixAVX2PathTest, AgreesWithThePortableTableStageAndLeavesInputAlone) {
  using T = TypeParam;
  const ScopedFakeKernels fakes(/*markerMode=*/false);
  for (const Stage& s : kSIMDStages) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n=" << s.n << " radix=" << s.radix
                                        << " inverse=" << inverse);
      const std::int64_t span = s.n / s.radix;
      const auto un = static_cast<std::size_t>(s.n);
      const std::vector<T> input = testutil::Noise<T>(un, 9);
      const auto want = testing::ReferenceStage<T>(input, s.n, span, s.radix, inverse);
      const auto tol = testutil::RMSTolerance<T>(un, 4);

      std::vector<T> portable(un);
      {
        // Radix 7 needs AVX2 for its table; without FMA the SIMD gate stays shut.
        const cpu::ScopedFeaturesForTesting scoped(cpu::testutil::AVX2NoFMAFeatures());
        const auto table = stageTwiddle<T>(s.n, s.radix, 1, s.n, inverse);
        std::vector<T> scratchIn = input;
        mixedRadixStage<T>(portable, scratchIn, table, s.n, span, s.radix, inverse);
      }
      const cpu::ScopedFeaturesForTesting scoped(cpu::testutil::AVX2FMAFeatures());
      const auto table = stageTwiddle<T>(s.n, s.radix, 1, s.n, inverse);
      const std::size_t before = ScopedFakeKernels::Calls().size();
      std::vector<T> simdIn = input;
      std::vector<T> simd(un);
      mixedRadixStage<T>(simd, simdIn, table, s.n, span, s.radix, inverse);
      EXPECT_EQ(ScopedFakeKernels::Calls().size(), before + 1);
      EXPECT_EQ(simdIn, input);  // the SIMD stage does not twiddle its input
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(simd), want), tol);
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(portable), want), tol);

      std::vector<T> inPlace = input;
      mixedRadixStage<T>(inPlace, inPlace, table, s.n, span, s.radix, inverse);
      EXPECT_EQ(inPlace, simd);
      EXPECT_TRUE(ScopedFakeKernels::Calls().back().aliased);
    }
  }
}

TYPED_TEST(MixedRadixAVX2PathTest, TailAlone) {
  using T = TypeParam;
  constexpr std::int64_t n = 85, radix = 5, span = 17;
  const auto table = stageTwiddle<T>(n, radix, 1, n, true);
  const std::vector<T> input = testutil::Noise<T>(n, 3);
  const auto want = testing::ReferenceStage<T>(input, n, span, radix, true);
  std::vector<T> dst(n);
  mixedRadixStageTail<T>(dst, input, table, span, radix, true, 0);
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
            testutil::RMSTolerance<T>(n, 4));
  // A radix without a kernel family leaves the columns alone.
  std::vector<T> other(n, Marker<T>());
  mixedRadixStageTail<T>(other, input, table, span, 4, true, 0);
  EXPECT_EQ(other, std::vector<T>(n, Marker<T>()));
}

// The whole engine with the SIMD stage open: the stages of radix 3, 5, 7 and
// 11 that have tables go through the kernels (in place with dst the input in
// in-place mode), and the results stay right.
TYPED_TEST(MixedRadixAVX2PathTest, EngineUsesTheSIMDStageWhenOpen) {
  using T = TypeParam;
  const cpu::ScopedFeaturesForTesting scoped(cpu::testutil::AVX2FMAFeatures());
  const ScopedFakeKernels fakes(/*markerMode=*/false);
  struct Case {
    std::size_t n;
    std::int64_t radix;
    std::int64_t span;
  };
  for (const Case c : {Case{77, 7, 11}, Case{121, 11, 11}, Case{160, 5, 32}, Case{243, 3, 81},
                       Case{385, 5, 77}}) {
    for (bool inverse : {false, true}) {
      for (bool inPlace : {false, true}) {
        const std::size_t before = ScopedFakeKernels::Calls().size();
        EXPECT_TRUE(testutil::CheckTransform<T>(testing::EngineFunc<T>(inverse), c.n, inverse,
                                                inPlace))
            << c.n;
        const auto calls = ScopedFakeKernels::Calls();
        EXPECT_TRUE(std::any_of(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end(),
                                [&](const KernelCall& k) {
                                  return k.radix == c.radix && k.span == c.span &&
                                         k.inverse == inverse && k.aliased == inPlace;
                                }))
            << c.n;
      }
    }
  }
}

}  // namespace
}  // namespace ravel::fft::fft
