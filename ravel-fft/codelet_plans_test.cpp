// Plans on the registered codelet rows: a plan bound to each row (through
// planning wisdom naming it) transforms correctly with the row's own tables,
// and fast plans for every registered size under every processor feature
// set report the expected row and, where this processor can run it,
// transform correctly without allocating from the first call on.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/testutil/counting.h"
#include "base/testutil/sweep.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/plan_internal.h"
#include "ravel-fft/testutil/codelet_selection.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft {
namespace {

using testutil::Noise;
using testutil::RelativeRMSError;
using testutil::RMSTolerance;

template <class T>
class CodeletPlansTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(CodeletPlansTest, ElementTypes);

// Run(plan, inverse, dst, src): one transform through a fast or a general
// plan (a general plan's error fails the test).
template <Complex T>
void Run(FastPlan<T>& plan, bool inverse, std::span<T> dst, std::span<const T> src) {
  if (inverse) {
    plan.Inverse(dst, src);
  } else {
    plan.Forward(dst, src);
  }
}

template <Complex T>
void Run(Plan<T>& plan, bool inverse, std::span<T> dst, std::span<const T> src) {
  const base::Status st = inverse ? plan.Inverse(dst, src) : plan.Forward(dst, src);
  EXPECT_TRUE(st.has_value()) << plan.String();
}

// Transforms(plan): forward and inverse, out of place and in place, against
// the long-double reference.
template <Complex T, class P>
::testing::AssertionResult Transforms(P& plan) {
  const std::size_t n = static_cast<std::size_t>(plan.Len());
  const std::vector<T> x = Noise<T>(n, 11);
  for (bool inverse : {false, true}) {
    const std::vector<testutil::LongComplex>& want = testutil::NoiseReference(n, inverse, 11);
    std::vector<T> dst(n), io = x;
    Run<T>(plan, inverse, dst, x);
    Run<T>(plan, inverse, io, io);
    const long double tol = RMSTolerance<T>(n, 8.0);
    const long double e1 = RelativeRMSError(std::span<const T>(dst), want);
    const long double e2 = RelativeRMSError(std::span<const T>(io), want);
    if (!(e1 <= tol) || !(e2 <= tol)) {
      return ::testing::AssertionFailure()
             << plan.String() << (inverse ? " inverse" : " forward") << ": errors "
             << static_cast<double>(e1) << ", " << static_cast<double>(e2);
    }
  }
  return ::testing::AssertionSuccess();
}

// Allocations(plan): what the first transform and four later ones allocate
// (both zero unless counting is off).
template <Complex T, class P>
std::pair<long, long> Allocations(P& plan) {
  if (!base::testutil::kCountingAvailable) return {0, 0};
  const std::size_t n = static_cast<std::size_t>(plan.Len());
  std::vector<T> x = Noise<T>(n, 3), y(n);
  const long first = base::testutil::CountAllocations([&] { Run<T>(plan, false, y, x); });
  const long later = base::testutil::CountAllocations([&] {
    Run<T>(plan, true, x, y);
    Run<T>(plan, false, y, y);
    Run<T>(plan, true, y, y);
    Run<T>(plan, false, y, x);
  });
  return {first, later};
}

// RowWisdom: a store whose every answer is one row's signature.
class RowWisdom : public WisdomStore {
 public:
  explicit RowWisdom(std::string signature) : signature_(std::move(signature)) {}
  std::optional<WisdomEntry> Lookup(const WisdomKey&) override { return std::nullopt; }
  std::optional<std::string> LookupWisdom(std::int64_t, std::uint8_t, std::uint64_t) override {
    return signature_;
  }
  void Store(const WisdomEntry&) override {}

 private:
  std::string signature_;
};

template <Complex T>
std::vector<kernels::CodeletRow<T>> AllRows() {
  std::vector<std::span<const kernels::CodeletRow<T>>> tables;
  if constexpr (std::same_as<T, Complex64>) {
    tables = {kernels::ditCodeletRows64(), kernels::sse2DITCodeletRows64(),
              kernels::avx2DITCodeletRows64(), kernels::avx512DITCodeletRows64()};
  } else {
    tables = {kernels::ditCodeletRows128(), kernels::sse2DITCodeletRows128(),
              kernels::avx2DITCodeletRows128(), kernels::avx512DITCodeletRows128()};
  }
  std::vector<kernels::CodeletRow<T>> rows;
  for (auto t : tables) rows.insert(rows.end(), t.begin(), t.end());
  return rows;
}

// Every row with a non-negative priority: a plan bound to it by wisdom
// names it, holds its routines and its own prepared tables (n + 4 or n + 8
// entries, one per direction), and transforms correctly; the row's routines
// accept the plan's tables (the plan's fallback does not hide a refusal).
// Rows of a level this processor lacks are skipped (their kernels' own
// tests run them, the AVX-512 ones on an emulated copy).
TYPED_TEST(CodeletPlansTest, APlanOnEveryRowTransforms) {
  using T = TypeParam;
  const cpu::Features real = cpu::DetectFeatures();
  std::size_t i = 0;
  for (const kernels::CodeletRow<T>& row : AllRows<T>()) {
    if (!base::testutil::Sampled(i++)) continue;
    const std::string sig(row.Signature);
    SCOPED_TRACE(sig);
    if (row.Priority < 0) continue;  // never bound, by lookup or by wisdom
    if (!registry::SupportsLevel(row.Level, real)) {
      std::cout << "[ skipped  ] " << sig << ": this processor lacks level "
                << registry::String(row.Level) << "\n";
      continue;
    }
    RowWisdom wisdom(sig);
    PlanOptions options;
    options.Wisdom = &wisdom;
    auto plan = newPlanWithFeatures<T>(row.Size, real, options);
    ASSERT_TRUE(plan) << plan.error().Message();
    EXPECT_EQ(plan->Algorithm(), sig);
    planState<T>& s = planAccess::state(*plan);
    EXPECT_EQ(s.forwardCodelet, row.Forward);
    EXPECT_EQ(s.inverseCodelet, row.Inverse);
    const std::size_t n = static_cast<std::size_t>(row.Size);
    const std::size_t tableLen =
        row.TwiddleSize != nullptr ? static_cast<std::size_t>(row.TwiddleSize(row.Size)) : n;
    EXPECT_EQ(s.codeletTwiddleForward.size(), tableLen);
    EXPECT_EQ(s.codeletTwiddleInverse.size(), tableLen);
    for (bool inverse : {false, true}) {
      const std::vector<T> x = Noise<T>(n, 5);
      std::vector<T> dst(n), scratch(n);
      const auto codelet = inverse ? s.inverseCodelet : s.forwardCodelet;
      EXPECT_TRUE(
          codelet(dst, x, inverse ? s.codeletTwiddleInverse : s.codeletTwiddleForward, scratch))
          << (inverse ? "inverse" : "forward") << " refused the plan's table";
    }
    EXPECT_TRUE(Transforms<T>(*plan));
  }
}

// Each feature set names the row of every size; a set whose chosen row this
// processor can run builds, transforms and allocates nothing per transform
// (the first one included); for the other sets only the planner's choice is
// checked (the row is never executed).
TYPED_TEST(CodeletPlansTest, EveryRegisteredSizeUnderEveryFeatureSet) {
  using T = TypeParam;
  const cpu::Features real = cpu::DetectFeatures();
  std::size_t i = 0, skipped = 0;
  for (const auto& set : cpu::testutil::AllFeatureSets()) {
    SCOPED_TRACE(set.name);
    const cpu::ScopedFeaturesForTesting scoped(set.features);
    for (const testutil::Winner& w : testutil::ExpectedWinners(set.name)) {
      const std::string_view want = std::same_as<T, Complex64> ? w.single : w.dbl;
      const registry::CodeletEntry<T>* row =
          registry::RegistryOf<T>().Lookup(w.n, cpu::DetectFeatures());
      ASSERT_NE(row, nullptr) << w.n;
      if (!registry::SupportsLevel(row->SIMDLevel, real)) {
        ++skipped;
        const auto estimate = planner::EstimatePlan<T>(w.n, nullptr, fftypes::KernelStrategy::kAuto,
                                                       cpu::DetectFeatures());
        EXPECT_EQ(estimate.Algorithm, want) << w.n;
        continue;
      }
      if (!base::testutil::Sampled(i++)) continue;
      if (!std::has_single_bit(static_cast<std::uint64_t>(w.n))) {
        // No fast plan of a length that is not a power of two (384): the
        // general plan takes the row.
        EXPECT_TRUE(NewFastPlan<T>(w.n).error().Is(ErrInvalidLength)) << w.n;
        auto plan = NewPlan<T>(w.n);
        ASSERT_TRUE(plan) << w.n;
        EXPECT_EQ(plan->Algorithm(), want) << w.n;
        EXPECT_EQ(Allocations<T>(*plan), std::make_pair(0L, 0L)) << plan->String();
        EXPECT_TRUE(Transforms<T>(*plan));
        continue;
      }
      auto plan = NewFastPlan<T>(w.n);
      ASSERT_TRUE(plan) << w.n;
      EXPECT_EQ(plan->Algorithm(), want) << w.n;
      EXPECT_EQ(plan->Len(), w.n);
      EXPECT_EQ(Allocations<T>(*plan), std::make_pair(0L, 0L)) << plan->String();
      EXPECT_TRUE(Transforms<T>(*plan));
    }
  }
  if (skipped > 0) {
    std::cout << "[ skipped  ] " << skipped << " " << fftypes::TypeName<T>()
              << " plans of levels this processor lacks (their choice checked only)\n";
  }
}

}  // namespace
}  // namespace ravel::fft
