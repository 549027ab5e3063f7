#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "base/testutil/sweep.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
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
  // Powers of two above 2^56 are refused like any other length NewPlan
  // cannot serve (not "not implemented").
  const std::int64_t one = 1;
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-8}, std::int64_t{12}, std::int64_t{3},
                         std::int64_t{1000}, one << 57, one << 62}) {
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
  EXPECT_EQ(plan.Algorithm(), "test_counted");
  EXPECT_EQ(plan.String(), std::string("FastPlan[") + std::string(fftypes::TypeName<T>()) +
                               "](" + std::to_string(plantest::kCountedSize) +
                               ", test_counted)");
  EXPECT_EQ(s.strategy, fftypes::KernelStrategy::kDIT);
  EXPECT_EQ(s.forwardFunc, &plantest::CountedForward<T>);
  EXPECT_EQ(s.inverseFunc, &plantest::CountedInverse<T>);
  const std::size_t n = static_cast<std::size_t>(plantest::kCountedSize);
  ASSERT_EQ(s.twiddle.size(), n);
  ASSERT_EQ(s.scratch.size(), n);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.twiddle.data()) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.scratch.data()) % 64, 0u);
  // Plain tables on both sides: the rows have no preparation.
  EXPECT_EQ(s.codeletTwiddleForward.data(), s.twiddle.data());
  EXPECT_EQ(s.codeletTwiddleInverse.data(), s.twiddle.data());
  EXPECT_TRUE(s.codeletTwiddleForwardBacking.empty());
  // The twiddle table is exp(-2 pi i k/n).
  const auto want = testutil::TwiddleTable<T>(n);
  for (std::size_t k = 0; k < n; ++k) {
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
  const std::size_t n = static_cast<std::size_t>(plantest::kPreparedSize);
  ASSERT_EQ(s.codeletTwiddleForwardBacking.size(), n);
  ASSERT_EQ(s.codeletTwiddleInverseBacking.size(), n);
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
  const std::size_t n = static_cast<std::size_t>(plantest::kPlainSize);
  const std::vector<T> x = Noise<T>(n, 4);
  std::vector<T> y(n), z(n);
  plan.Forward(y, x);
  plan.Inverse(z, y);
  EXPECT_LE(RelativeRMSError(std::span<const T>(z), testutil::Widen(std::span<const T>(x))),
            RMSTolerance<T>(n, 8.0));
}

// A refused call (wrong lengths, or a codelet that refuses) is a broken
// contract: a fault with the fixed text.
TYPED_TEST(FastPlanTest, RefusedCallFaults) {
  using T = TypeParam;
  auto plan = MustFastPlan<T>(plantest::kPlainSize);
  const std::size_t n = static_cast<std::size_t>(plantest::kPlainSize);
  std::vector<T> shortBuf(n - 1), ok(n);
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

// OtherLengthCall(plan, src, dstLen, inPlace, inverse): one call with a dst
// of dstLen elements (a marker; in place, src itself) and src, checked
// against the contract: dst or src shorter than Len() faults with the fixed
// text and nothing is written; otherwise dst's first Len() elements are the
// transform of src's first Len() (the reference of Noise(Len(), 1)), nothing
// past them is written and src is untouched. Empty when right, else what is
// wrong.
template <Complex T>
std::string OtherLengthCall(FastPlan<T>& plan, const std::vector<T>& src, std::size_t dstLen,
                            bool inPlace, bool inverse) {
  const std::size_t n = static_cast<std::size_t>(plan.Len());
  const std::vector<T> in = src;
  std::vector<T> dst = inPlace ? src : std::vector<T>(dstLen, T(-7.25, 3.5));
  const std::vector<T> before = dst;
  std::string fault;
  try {
    const std::span<const T> from = inPlace ? std::span<const T>(dst) : std::span<const T>(in);
    if (inverse) {
      plan.Inverse(dst, from);
    } else {
      plan.Forward(dst, from);
    }
  } catch (const base::Fault& f) {
    fault = f.what();
  }
  std::string bad;
  if (dst.size() < n || in.size() < n) {
    if (fault != "ravelfft: FastPlan codelet rejected its input (caller contract violated?)") {
      bad = fault.empty() ? "no fault" : "fault \"" + fault + "\"";
    }
    if (dst != before) bad += " dst written";
    return bad;
  }
  if (!fault.empty()) return "fault \"" + fault + "\"";
  const long double e = RelativeRMSError(std::span<const T>(dst).first(n),
                                         plantest::CachedReference(n, inverse));
  if (!(e <= RMSTolerance<T>(n, 8.0))) bad = "error " + std::to_string(static_cast<double>(e));
  const auto at = static_cast<std::ptrdiff_t>(n);
  if (!std::equal(dst.begin() + at, dst.end(), before.begin() + at)) bad += " written past Len()";
  if (in != src) bad += " src written";
  return bad;
}

// Arrays of another length than Len(), at every size with a codelet pair,
// under every feature set this processor runs (see OtherLengthCall). Each
// length goes in as dst, as src, as both, and as one array in place.
TYPED_TEST(FastPlanTest, ArraysOfAnotherLength) {
  using T = TypeParam;
  const cpu::testutil::FeatureSetSplit sets = cpu::testutil::RunnableFeatureSets();
  cpu::testutil::ReportSkipped(sets);
  std::size_t i = 0, calls = 0, wrong = 0;
  for (const cpu::testutil::NamedFeatures& set : sets.runnable) {
    const cpu::ScopedFeaturesForTesting scoped(set.features);
    for (std::size_t n = 4; n <= 65536; n *= 2) {
      if (!base::testutil::Sampled(i++)) continue;
      auto plan = NewFastPlan<T>(static_cast<std::int64_t>(n));
      ASSERT_TRUE(plan) << set.name << " " << n;
      const std::vector<T> x = Noise<T>(n, 1);
      for (std::size_t len : {std::size_t{0}, std::size_t{1}, n / 4, n / 2, n - 1, n + 1, 2 * n,
                              4 * n}) {
        // Noise(n, 1), then other values up to len.
        std::vector<T> longSrc = Noise<T>(std::max(len, n), 9);
        std::copy(x.begin(), x.end(), longSrc.begin());
        const std::vector<T> lenSrc(longSrc.begin(),
                                    longSrc.begin() + static_cast<std::ptrdiff_t>(len));
        struct Shape {
          const char* name;
          const std::vector<T>& src;
          std::size_t dstLen;
          bool inPlace;
        };
        for (const Shape& shape : {Shape{"dst", x, len, false}, Shape{"src", lenSrc, n, false},
                                   Shape{"both", lenSrc, len, false},
                                   Shape{"in place", lenSrc, len, true}}) {
          for (bool inverse : {false, true}) {
            ++calls;
            const std::string bad =
                OtherLengthCall<T>(*plan, shape.src, shape.dstLen, shape.inPlace, inverse);
            if (!bad.empty() && ++wrong <= 20) {
              ADD_FAILURE() << set.name << " " << plan->String()
                            << (inverse ? " inverse, " : " forward, ") << shape.name << " of "
                            << len << ": " << bad;
            }
          }
        }
      }
    }
  }
  std::cout << "[ info     ] " << calls << " calls, " << wrong << " wrong\n";
  EXPECT_EQ(wrong, 0u);
}

// dst and src overlapping without being the same array: the transform of src
// as it was; only dst is written. The test rows and, when registered, the
// plug-in's 1024-point pair.
TYPED_TEST(FastPlanTest, OverlappingArrays) {
  using T = TypeParam;
  std::vector<std::int64_t> sizes = {plantest::kPreparedSize, plantest::kPlainSize};
  if (registry::RegistryOf<T>().Lookup(1024, cpu::DetectFeatures()) != nullptr) {
    sizes.push_back(1024);
  }
  for (std::int64_t size : sizes) {
    auto plan = MustFastPlan<T>(size);
    const std::size_t n = static_cast<std::size_t>(size);
    for (std::ptrdiff_t shift : {std::ptrdiff_t{1}, std::ptrdiff_t{-1}, std::ptrdiff_t{-33}}) {
      for (bool inverse : {false, true}) {
        const std::size_t gap = static_cast<std::size_t>(shift < 0 ? -shift : shift);
        std::vector<T> buf = Noise<T>(n + gap, 2);
        const std::size_t srcAt = shift > 0 ? 0 : gap, dstAt = shift > 0 ? gap : 0;
        const std::vector<T> x = Noise<T>(n, 1);
        std::copy(x.begin(), x.end(), buf.begin() + static_cast<std::ptrdiff_t>(srcAt));
        const std::vector<T> before = buf;
        const std::span<T> dst(buf.data() + dstAt, n);
        const std::span<const T> src(buf.data() + srcAt, n);
        if (inverse) {
          plan.Inverse(dst, src);
        } else {
          plan.Forward(dst, src);
        }
        EXPECT_LE(RelativeRMSError(std::span<const T>(dst), plantest::CachedReference(n, inverse)),
                  RMSTolerance<T>(n, 8.0))
            << plan.String() << " shift " << shift << (inverse ? " inverse" : " forward");
        for (std::size_t i = 0; i < buf.size(); ++i) {
          if (i < dstAt || i >= dstAt + n) {
            ASSERT_EQ(buf[i], before[i]) << size << " at " << i;
          }
        }
      }
    }
  }
}

TYPED_TEST(FastPlanTest, MoveKeepsThePlan) {
  using T = TypeParam;
  auto plan = MustFastPlan<T>(plantest::kPlainSize);
  FastPlan<T> moved = std::move(plan);
  EXPECT_EQ(moved.Len(), plantest::kPlainSize);
  EXPECT_TRUE(CheckFastPlan(moved));
  EXPECT_THROW((void)plan.Len(), base::Fault);  // NOLINT: use after move on purpose
}

}  // namespace
}  // namespace ravel::fft
