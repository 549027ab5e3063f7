// After construction a single caller allocates nothing and takes no lock:
// every operator new and every pthread mutex and read-write lock entry of
// this test binary is counted while the transforms run (base/testutil).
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
    ::base::testutil::CountingScope counting;
    EXPECT_TRUE(plan->Forward(y, x));
    EXPECT_TRUE(plan->Inverse(x, y));
    EXPECT_TRUE(plan->Forward(y, y));
    EXPECT_TRUE(plan->Inverse(y, y));
    EXPECT_FALSE(plan->Forward(std::span<T>(), x));
    // Overlapping, not in place (src moved into dst first).
    EXPECT_TRUE(plan->Forward(behind, ahead));
    EXPECT_TRUE(plan->Inverse(ahead, behind));
    counting.Stop();
    EXPECT_EQ(counting.allocations(), 0) << plan->String() << " " << plan->Algorithm();
    EXPECT_EQ(counting.locks(), 0) << plan->String() << " " << plan->Algorithm();
    const long again = CountAllocations([&] { EXPECT_TRUE(plan->Forward(y, x)); });
    EXPECT_EQ(again, 0) << "again " << plan->String();
  }
}

// The public constructor's plans of every general method, on this
// processor: mixed radix (60 without a leaf codelet, 1000 with one, 2310 of
// five factors), Rader with a mixed-radix convolution (97, 7001) and a
// power-of-two one (65537), Bluestein with a mixed-radix padding (4099); and
// the power-of-two strategies a caller can force (DIT, Stockham, six-step,
// split-radix, four-step): from the first transform on, nothing is
// allocated and no lock is taken, in place or not, forward or inverse.
TYPED_TEST(NoAllocTest, GeneralPlansTakeNoLockAndAllocateNothing) {
  using T = TypeParam;
  struct Case {
    std::int64_t n;
    KernelStrategy strategy;  // 0: NewPlan's own choice
  };
  const Case cases[] = {{60, 0},   {97, 0},   {1000, 0}, {2310, 0},  {4099, 0},  {7001, 0},
                        {65537, 0}, {8192, 1}, {8192, 2}, {8192, 3}, {8192, 7}, {8192, 8}};
  for (const Case& c : cases) {
    PlanOptions options;
    options.Strategy = c.strategy;
    auto plan = c.strategy == 0 ? NewPlan<T>(c.n)
                                : newPlanWithFeatures<T>(c.n, cpu::DetectFeatures(), options);
    ASSERT_TRUE(plan) << c.n << " strategy " << int{c.strategy};
    const std::int64_t n = c.n;
    std::vector<T> x(static_cast<std::size_t>(n), T(1, 2)), y(x.size());
    ::base::testutil::CountingScope counting;
    bool ok = true;
    for (int round = 0; round < 2; ++round) {
      ok = plan->Forward(y, x).has_value() && ok;
      ok = plan->Inverse(x, y).has_value() && ok;
      ok = plan->Forward(y, y).has_value() && ok;
      ok = plan->Inverse(y, y).has_value() && ok;
    }
    counting.Stop();
    EXPECT_TRUE(ok) << n;
    EXPECT_EQ(counting.allocations(), 0) << plan->String() << " " << plan->Algorithm();
    EXPECT_EQ(counting.locks(), 0) << plan->String() << " " << plan->Algorithm();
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
