// The transforms of this package allocate nothing: every operator new of the
// test binary is counted while a transform runs (base/testutil). Under the
// address and thread sanitizers the counting is off and the tests skip.
#include <vector>

#include <gtest/gtest.h>

#include "base/testutil/counting.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/internal/transform/transform.h"
#include "ravel-fft/internal/transform/transform_testing.h"

namespace ravel::fft::transform {
namespace {

using ::base::testutil::CountAllocations;

// Allocation counting needs the operator new of this file.
class CountingTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the tests on this fixture and on
  // NoAllocationTest are skipped from one place.
  void SetUp() override {
    if (!::base::testutil::kCountingAvailable) {
      GTEST_SKIP() << "allocation counting is off under the sanitizers";
    }
  }
};

// The volatile store makes the pointer observable, so the compiler may not drop the new and delete
// pair, which the language otherwise permits.
int* volatile gSink = nullptr;

using NoAllocationCounterTest = CountingTest;

// A control for the counter: a zero in the tests below means something only if one real allocation
// counts as exactly one.
TEST_F(NoAllocationCounterTest, SeesAnAllocation) {
  EXPECT_EQ(CountAllocations([] {
              gSink = new int(1);
              delete gSink;
            }),
            1);
}

template <class T>
class NoAllocationTest : public CountingTest {};
TYPED_TEST_SUITE(NoAllocationTest, testing::Precisions);

TYPED_TEST(NoAllocationTest, RecursiveTransformWithCodeletAndFallbackLeaves) {
  using T = TypeParam;
  auto withLeaves = registry::NewCodeletRegistry<T>();
  registry::CodeletEntry<T> entry;
  // One codelet size serves both lengths: 256 is itself a leaf, and 65536 = 4 x 4 x 4 x 4 x 256.
  entry.Size = 256;
  if constexpr (std::same_as<T, Complex64>) {
    entry.Forward = kernels::ditForwardComplex64;
    entry.Inverse = kernels::ditInverseComplex64;
  } else {
    entry.Forward = kernels::ditForwardComplex128;
    entry.Inverse = kernels::ditInverseComplex128;
  }
  withLeaves->Register(entry);
  // The same trees run again with nothing registered, which covers leaves that have no codelet.
  const auto empty = registry::NewCodeletRegistry<T>();
  const cpu::Features features{};
  const std::vector<std::int64_t> leaves = {4, 8, 16, 32, 64, 128, 256, 512};
  for (const std::int64_t n : {256, 65536}) {
    const auto tree = PlanDecomposition(n, leaves, 32768);
    // Tree, twiddles and buffers are built before counting starts, since their vectors allocate;
    // only the two transform calls lie inside the counted lambda.
    const auto twiddle = TwiddleFactorsRecursive<T>(tree.get());
    std::vector<T> scratch(static_cast<std::size_t>(ScratchSizeRecursive(tree.get())));
    auto x = testing::Input<T>(static_cast<std::size_t>(n));
    std::vector<T> dst(x.size());
    for (const auto* reg : {withLeaves.get(), empty.get()}) {
      EXPECT_EQ(CountAllocations([&] {
                  RecursiveForward(std::span<T>(dst), std::span<const T>(x), tree.get(),
                                   twiddle.span(), std::span<T>(scratch), *reg, features);
                  // Source and destination are both x, so the in-place case is counted too. The
                  // second registry then starts from changed data, which does not matter because
                  // only the count is checked.
                  RecursiveInverse(std::span<T>(x), std::span<const T>(x), tree.get(),
                                   twiddle.span(), std::span<T>(scratch), *reg, features);
                }),
                0)
          << n;
    }
  }
}

TYPED_TEST(NoAllocationTest, PackedStockhamTransform) {
  using T = TypeParam;
  // 32 = 2 x 4 x 4 needs the radix-2 pass, while 65536 = 4^8 uses radix-4 passes alone.
  for (const std::int64_t n : {32, 65536}) {
    const auto plain = math::ComputeTwiddleFactors<T>(n);
    const auto packed = ComputePackedTwiddles(n, 4, plain.span());
    ASSERT_TRUE(packed.has_value());
    auto x = testing::Input<T>(static_cast<std::size_t>(n));
    std::vector<T> dst(x.size()), scratch(x.size());
    EXPECT_EQ(CountAllocations([&] {
                // A refused call would allocate nothing either, so the result is checked to prove
                // that the transform ran.
                EXPECT_TRUE(ForwardStockhamPacked(std::span<T>(dst), std::span<const T>(x),
                                                  plain.span(), std::span<T>(scratch),
                                                  &*packed));
                EXPECT_TRUE(InverseStockhamPacked(std::span<T>(x), std::span<const T>(x),
                                                  plain.span(), std::span<T>(scratch),
                                                  &*packed));
              }),
              0)
        << n;
  }
}

}  // namespace
}  // namespace ravel::fft::transform
