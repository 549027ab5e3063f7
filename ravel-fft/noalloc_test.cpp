// After construction a single caller allocates nothing: every operator new
// of this test binary is counted while the transforms run (base/testutil).
// Under the address and thread sanitizers the counting is off and the tests
// skip.
#include <cstddef>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "base/testutil/counting.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/plan_internal.h"
#include "ravel-fft/plan_testing.h"

namespace ravel::fft {
namespace {

using ::base::testutil::CountAllocations;

template <class T>
class NoAllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!::base::testutil::kCountingAvailable) {
      GTEST_SKIP() << "allocation counting is off under the sanitizers";
    }
  }
};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(NoAllocTest, ElementTypes);

// The first transforms after construction, in place and out of place, for
// every executor: kernel (a DIT length, a Stockham length with packed
// twiddles on a generic processor, a mixed-radix length), Bluestein with a
// power-of-two and with a mixed-radix padding, Rader with a power-of-two and
// a mixed-radix convolution, recursive, and a plan whose codelet runs first.
TYPED_TEST(NoAllocTest, PlanTransformsAllocateNothing) {
  using T = TypeParam;
  plantest::RegisterTestCodelets();
  PlanOptions recursive;
  recursive.Strategy = 6;
  PlanOptions stockham;
  stockham.Strategy = 2;
  struct Case {
    std::int64_t n;
    PlanOptions options;
    cpu::Features features;
  };
  const cpu::Features detected = cpu::DetectFeatures();
  const Case cases[] = {
      {1024, {}, detected},
      {4096, stockham, cpu::Features{}},
      {360, {}, detected},
      {13, {}, detected},
      {263, {}, detected},
      {17, {}, detected},
      {113, {}, detected},
      {2048, recursive, detected},
      {plantest::kCountedSize, {}, detected},
      {plantest::kPreparedSize, {}, detected},
      {1, {}, detected},
  };
  for (const Case& c : cases) {
    auto plan = newPlanWithFeatures<T>(c.n, c.features, c.options);
    ASSERT_TRUE(plan) << c.n;
    const std::size_t n = static_cast<std::size_t>(c.n);
    std::vector<T> x(n, T(1, 2)), y(n), shifted(n + 1, T(1, 2));
    const std::span<T> ahead = std::span<T>(shifted).first(n);
    const std::span<T> behind = std::span<T>(shifted).subspan(1);
    const long count = CountAllocations([&] {
      EXPECT_TRUE(plan->Forward(y, x));
      EXPECT_TRUE(plan->Inverse(x, y));
      EXPECT_TRUE(plan->Forward(y, y));
      EXPECT_TRUE(plan->Inverse(y, y));
      EXPECT_FALSE(plan->Forward(std::span<T>(), x));
      // Overlapping, not in place (src moved into dst first).
      EXPECT_TRUE(plan->Forward(behind, ahead));
      EXPECT_TRUE(plan->Inverse(ahead, behind));
    });
    EXPECT_EQ(count, 0) << plan->String() << " " << plan->Algorithm();
    const long again = CountAllocations([&] { EXPECT_TRUE(plan->Forward(y, x)); });
    EXPECT_EQ(again, 0) << "again " << plan->String();
  }
}

TYPED_TEST(NoAllocTest, FastPlanTransformsAllocateNothing) {
  using T = TypeParam;
  plantest::RegisterTestCodelets();
  for (std::int64_t n : {plantest::kPreparedSize, plantest::kPlainSize}) {
    auto plan = NewFastPlan<T>(n);
    ASSERT_TRUE(plan);
    std::vector<T> x(static_cast<std::size_t>(n), T(1, 2)), y(x.size()), shifted(x.size() + 1);
    const std::span<T> ahead = std::span<T>(shifted).first(x.size());
    const std::span<T> behind = std::span<T>(shifted).subspan(1);
    const long count = CountAllocations([&] {
      plan->Forward(y, x);
      plan->Inverse(x, y);
      plan->Forward(y, y);
      plan->Forward(behind, ahead);
      plan->Inverse(ahead, behind);
    });
    EXPECT_EQ(count, 0) << plan->String();
  }
}

}  // namespace
}  // namespace ravel::fft
