#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/plan_internal.h"
#include "ravel-fft/plan_testing.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft {
namespace {

using testutil::Noise;
using testutil::RelativeRMSError;
using testutil::RMSTolerance;

template <class T>
class FastPlanTest : public ::testing::Test {
 protected:
  void SetUp() override { plantest::RegisterTestCodelets(); }
};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(FastPlanTest, ElementTypes);

template <Complex T>
FastPlan<T> MustFastPlan(std::int64_t n) {
  auto plan = NewFastPlan<T>(n);
  if (!plan) base::Panic("test: fast plan failed: " + plan.error().Message());
  return std::move(*plan);
}

template <Complex T>
fastPlanState<T>& State(FastPlan<T>& plan) {
  return planAccess::state(plan);
}

// Forward and inverse out of place and in place against the reference.
template <Complex T>
::testing::AssertionResult CheckFastPlan(FastPlan<T>& plan) {
  const std::size_t n = static_cast<std::size_t>(plan.Len());
  const std::vector<T> x = Noise<T>(n, 1);
  for (bool inverse : {false, true}) {
    const auto& want = plantest::CachedReference(n, inverse);
    std::vector<T> src = x, dst(n), io = x;
    if (inverse) {
      plan.Inverse(dst, src);
      plan.Inverse(io, io);
    } else {
      plan.Forward(dst, src);
      plan.Forward(io, io);
    }
    const long double tol = RMSTolerance<T>(n, 8.0);
    const long double e1 = RelativeRMSError(std::span<const T>(dst), want);
    const long double e2 = RelativeRMSError(std::span<const T>(io), want);
    if (!(e1 <= tol) || !(e2 <= tol) || src != x) {
      return ::testing::AssertionFailure()
             << plan.String() << (inverse ? " inverse" : " forward") << ": errors "
             << static_cast<double>(e1) << ", " << static_cast<double>(e2) << " > "
             << static_cast<double>(tol);
    }
  }
  return ::testing::AssertionSuccess();
}

TYPED_TEST(FastPlanTest, InvalidLengths) {
  using T = TypeParam;
  for (std::int64_t n : {0, -8, 12, 3, 1000}) {
    auto plan = NewFastPlan<T>(n);
    ASSERT_FALSE(plan) << n;
    EXPECT_TRUE(plan.error().Is(ErrInvalidLength)) << n;
    EXPECT_EQ(plan.error().Message(), "ravel-fft: invalid FFT length");
  }
}

// A size without a registered pair has no fast plan (a general plan of that
// size exists).
TYPED_TEST(FastPlanTest, NoCodeletPairIsNotImplemented) {
  using T = TypeParam;
  const cpu::Features features = cpu::DetectFeatures();
  for (std::int64_t n : {std::int64_t{1}, std::int64_t{2}, std::int64_t{1} << 17}) {
    if (registry::RegistryOf<T>().Lookup(n, features) != nullptr) continue;
    auto plan = NewFastPlan<T>(n);
    ASSERT_FALSE(plan) << n;
    EXPECT_TRUE(plan.error().Is(ErrNotImplemented)) << n;
    EXPECT_EQ(plan.error().Message(), "ravel-fft: not implemented");
    EXPECT_TRUE(NewPlan<T>(n)) << n;
  }
}

// The plug-in's size: a fast plan whenever the registry has a 1024-point
// pair (the codelet library registers one at every level), else "not
// implemented".
TYPED_TEST(FastPlanTest, Size1024FollowsTheRegistry) {
  using T = TypeParam;
  const auto* row = registry::RegistryOf<T>().Lookup(1024, cpu::DetectFeatures());
  auto plan = NewFastPlan<T>(1024);
  if (row == nullptr) {
    ASSERT_FALSE(plan);
    EXPECT_TRUE(plan.error().Is(ErrNotImplemented));
    return;
  }
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->Len(), 1024);
  EXPECT_EQ(plan->String().rfind(std::string("FastPlan[") +
                                     std::string(fftypes::TypeName<T>()) + "](1024, ",
                                 0),
            0u);
  EXPECT_TRUE(CheckFastPlan(*plan));
}

TYPED_TEST(FastPlanTest, BindsTheRegisteredPair) {
  using T = TypeParam;
  auto plan = MustFastPlan<T>(plantest::kCountedSize);
  auto& s = State(plan);
  EXPECT_EQ(plan.Len(), plantest::kCountedSize);
  EXPECT_EQ(plan.Algorithm(), "test_counted32");
  EXPECT_EQ(plan.String(), std::string("FastPlan[") + std::string(fftypes::TypeName<T>()) +
                               "](32, test_counted32)");
  EXPECT_EQ(s.strategy, fftypes::KernelStrategy::kDIT);
  EXPECT_EQ(s.forwardFunc, &plantest::CountedForward<T>);
  EXPECT_EQ(s.inverseFunc, &plantest::CountedInverse<T>);
  ASSERT_EQ(s.twiddle.size(), 32u);
  ASSERT_EQ(s.scratch.size(), 32u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.twiddle.data()) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.scratch.data()) % 64, 0u);
  // Plain tables on both sides: the rows have no preparation.
  EXPECT_EQ(s.codeletTwiddleForward.data(), s.twiddle.data());
  EXPECT_EQ(s.codeletTwiddleInverse.data(), s.twiddle.data());
  EXPECT_TRUE(s.codeletTwiddleForwardBacking.empty());
  // The twiddle table is exp(-2 pi i k/n).
  const auto want = testutil::TwiddleTable<T>(32);
  for (std::size_t k = 0; k < 32; ++k) {
    EXPECT_NEAR(std::abs(s.twiddle[k] - want[k]), 0.0, 1e-7) << k;
  }
  const long before = plantest::gCountedCalls.load();
  EXPECT_TRUE(CheckFastPlan(plan));
  EXPECT_EQ(plantest::gCountedCalls.load() - before, 4);
}

TYPED_TEST(FastPlanTest, PreparedTablesPerDirection) {
  using T = TypeParam;
  auto plan = MustFastPlan<T>(plantest::kPreparedSize);
  auto& s = State(plan);
  ASSERT_EQ(s.codeletTwiddleForwardBacking.size(), 64u);
  ASSERT_EQ(s.codeletTwiddleInverseBacking.size(), 64u);
  EXPECT_EQ(s.codeletTwiddleForward.data(), s.codeletTwiddleForwardBacking.data());
  EXPECT_EQ(s.codeletTwiddleInverse.data(), s.codeletTwiddleInverseBacking.data());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.codeletTwiddleInverse.data()) % 64, 0u);
  // The inverse table was prepared for the inverse direction (conjugated).
  EXPECT_EQ(s.codeletTwiddleInverse[1], std::conj(s.twiddle[1]));
  EXPECT_EQ(s.codeletTwiddleForward[1], s.twiddle[1]);
  // Right only when each codelet receives its own prepared table.
  EXPECT_TRUE(CheckFastPlan(plan));
}

// A row whose twiddle-size function answers 0 keeps the plain table.
TYPED_TEST(FastPlanTest, ZeroTwiddleSizeKeepsThePlainTable) {
  using T = TypeParam;
  auto plan = MustFastPlan<T>(plantest::kPlainSize);
  auto& s = State(plan);
  EXPECT_EQ(s.codeletTwiddleForward.data(), s.twiddle.data());
  EXPECT_EQ(s.codeletTwiddleInverse.data(), s.twiddle.data());
  EXPECT_TRUE(s.codeletTwiddleForwardBacking.empty());
  EXPECT_TRUE(s.codeletTwiddleInverseBacking.empty());
  EXPECT_TRUE(CheckFastPlan(plan));
}

TYPED_TEST(FastPlanTest, RoundTrip) {
  using T = TypeParam;
  auto plan = MustFastPlan<T>(plantest::kPlainSize);
  const std::vector<T> x = Noise<T>(128, 4);
  std::vector<T> y(128), z(128);
  plan.Forward(y, x);
  plan.Inverse(z, y);
  EXPECT_LE(RelativeRMSError(std::span<const T>(z), testutil::Widen(std::span<const T>(x))),
            RMSTolerance<T>(128, 8.0));
}

// A refused call (wrong lengths, or a codelet that refuses) is a broken
// contract: a fault with the fixed text.
TYPED_TEST(FastPlanTest, RefusedCallFaults) {
  using T = TypeParam;
  auto plan = MustFastPlan<T>(plantest::kPlainSize);
  std::vector<T> shortBuf(127), ok(128);
  const char* text = "ravelfft: FastPlan codelet rejected its input (caller contract violated?)";
  for (bool inverse : {false, true}) {
    try {
      if (inverse) {
        plan.Inverse(ok, shortBuf);
      } else {
        plan.Forward(ok, shortBuf);
      }
      ADD_FAILURE() << "no fault";
    } catch (const base::Fault& f) {
      EXPECT_STREQ(f.what(), text);
    }
  }
  auto refusing = MustFastPlan<T>(plantest::kRefusingSize);
  std::vector<T> big(plantest::kRefusingSize), out(plantest::kRefusingSize);
  EXPECT_THROW(refusing.Forward(out, big), base::Fault);
  EXPECT_THROW(refusing.Inverse(out, big), base::Fault);
}

TYPED_TEST(FastPlanTest, MoveKeepsThePlan) {
  using T = TypeParam;
  auto plan = MustFastPlan<T>(plantest::kPlainSize);
  FastPlan<T> moved = std::move(plan);
  EXPECT_EQ(moved.Len(), 128);
  EXPECT_TRUE(CheckFastPlan(moved));
  EXPECT_THROW((void)plan.Len(), base::Fault);  // NOLINT: use after move on purpose
}

}  // namespace
}  // namespace ravel::fft
