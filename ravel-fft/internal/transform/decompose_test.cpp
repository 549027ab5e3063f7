#include "ravel-fft/internal/transform/decompose.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace ravel::fft::transform {
namespace {

// The leaf sizes and cache budget that plans use.
const std::vector<std::int64_t> kLeaves = {4, 8, 16, 32, 64, 128, 256, 512};
constexpr std::int64_t kCache = 32768;

// chain(tree): (SplitFactor, Size) of every split node, then the leaf's Size.
std::vector<std::int64_t> chain(const DecomposeStrategy* node) {
  std::vector<std::int64_t> out;
  for (; node != nullptr; node = node->Recursive.get()) {
    if (node->UseCodelet) {
      out.push_back(node->Size);
      break;
    }
    out.push_back(node->SplitFactor);
  }
  return out;
}

TEST(PlanDecompositionTest, PowersOfTwoAreRadixFourChainsEndingInLeavesOf256Or512) {
  struct Case {
    std::int64_t n;
    std::vector<std::int64_t> chain;  // split factors, then the leaf size
  };
  const Case cases[] = {
      {1, {1}},           {2, {2}},
      {4, {4}},           {512, {512}},
      {1024, {4, 256}},   {2048, {4, 512}},
      {4096, {4, 4, 256}}, {8192, {4, 4, 512}},
      {16384, {4, 4, 4, 256}}, {32768, {4, 4, 4, 512}},
      {65536, {4, 4, 4, 4, 256}}, {std::int64_t{1} << 30, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 256}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const auto tree = PlanDecomposition(c.n, kLeaves, kCache);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(chain(tree.get()), c.chain);
    // Every split node keeps the invariants.
    for (const DecomposeStrategy* node = tree.get(); !node->UseCodelet;
         node = node->Recursive.get()) {
      ASSERT_NE(node->Recursive, nullptr);
      EXPECT_EQ(node->Size, node->SplitFactor * node->SubSize);
      EXPECT_EQ(node->NumSubs, node->SplitFactor);
      EXPECT_EQ(node->Recursive->Size, node->SubSize);
      EXPECT_TRUE(node->LeafBitrev.empty());
    }
  }
}

TEST(PlanDecompositionTest, LeavesCarryTheirBitReversalPermutation) {
  const auto one = PlanDecomposition(1, kLeaves, kCache);
  const auto two = PlanDecomposition(2, kLeaves, kCache);
  ASSERT_TRUE(one && two);
  EXPECT_TRUE(one->UseCodelet);
  EXPECT_EQ(one->LeafBitrev, (std::vector<std::int64_t>{0}));
  EXPECT_EQ(two->LeafBitrev, (std::vector<std::int64_t>{0, 1}));

  const auto leaf8 = newLeafStrategy(8);
  EXPECT_EQ(leaf8->Size, 8);
  EXPECT_TRUE(leaf8->UseCodelet);
  EXPECT_EQ(leaf8->SplitFactor, 0);
  EXPECT_EQ(leaf8->SubSize, 0);
  EXPECT_EQ(leaf8->NumSubs, 0);
  EXPECT_EQ(leaf8->Recursive, nullptr);
  EXPECT_EQ(leaf8->LeafBitrev, (std::vector<std::int64_t>{0, 4, 2, 6, 1, 5, 3, 7}));
  // The 256-point leaf of a 1024-point tree: entry i is i with 8 bits reversed.
  const auto tree = PlanDecomposition(1024, kLeaves, kCache);
  const auto& bitrev = tree->Recursive->LeafBitrev;
  ASSERT_EQ(bitrev.size(), 256u);
  EXPECT_EQ(bitrev[1], 128);
  EXPECT_EQ(bitrev[3], 192);
  EXPECT_EQ(bitrev[255], 255);
}

TEST(PlanDecompositionTest, LengthsThatAreNotPowersOfTwo) {
  // Below the smallest leaf size: a leaf without a permutation.
  const auto three = PlanDecomposition(3, kLeaves, kCache);
  ASSERT_NE(three, nullptr);
  EXPECT_TRUE(three->UseCodelet);
  EXPECT_TRUE(three->LeafBitrev.empty());
  // 12 = 4 x 3.
  const auto twelve = PlanDecomposition(12, kLeaves, kCache);
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(chain(twelve.get()), (std::vector<std::int64_t>{4, 3}));
  EXPECT_TRUE(twelve->Recursive->LeafBitrev.empty());
  // Odd lengths of 5 or more outside the list have no decomposition.
  for (std::int64_t n : {5, 7, 9, 15, 1023}) {
    EXPECT_EQ(PlanDecomposition(n, kLeaves, kCache), nullptr) << n;
  }
  // 10 = 2 x 5: the node is kept although 5 has no decomposition.
  const auto ten = PlanDecomposition(10, kLeaves, kCache);
  ASSERT_NE(ten, nullptr);
  EXPECT_FALSE(ten->UseCodelet);
  EXPECT_EQ(ten->SplitFactor, 2);
  EXPECT_EQ(ten->SubSize, 5);
  EXPECT_EQ(ten->Recursive, nullptr);
}

TEST(PlanDecompositionTest, WithoutLeafSizesNothingEndsInALeaf) {
  // Nothing is below the smallest size of an empty list, so the splitting runs
  // down to a length that no radix divides.
  EXPECT_EQ(PlanDecomposition(4, {}, kCache)->Recursive, nullptr);
  EXPECT_EQ(PlanDecomposition(0, {}, kCache), nullptr);
  EXPECT_EQ(PlanDecomposition(-8, {}, kCache), nullptr);
  const auto tree = PlanDecomposition(64, {}, kCache);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(chain(tree.get()), (std::vector<std::int64_t>{4, 4, 2}));
}

TEST(PlanDecompositionTest, RadixTwoWinsOnlyWhenItReachesALeafSize) {
  // 2048 with a list holding 1024 but not 512: 2 x 1024 scores 10520 against
  // 4 x 512 at 640.
  const std::vector<std::int64_t> leaves = {4, 1024};
  const auto tree = PlanDecomposition(2048, leaves, kCache);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(chain(tree.get()), (std::vector<std::int64_t>{2, 1024}));
}

TEST(ScoreStrategyTest, TermsForThePlanLengths) {
  struct Case {
    std::int64_t n;
    std::int64_t radix4;
    std::int64_t radix2;
  };
  for (const Case& c : {Case{1024, 10640, 10520}, Case{2048, 10640, 520}, Case{4096, 640, 520},
                        Case{8192, 640, 20}, Case{16384, 140, 20}, Case{65536, 140, 20}}) {
    EXPECT_EQ(scoreStrategy(4, c.n / 4, kLeaves, kCache), c.radix4) << c.n;
    EXPECT_EQ(scoreStrategy(2, c.n / 2, kLeaves, kCache), c.radix2) << c.n;
  }
  // The cache term at its edge: 2048 elements of 16 bytes fill 32768 bytes.
  EXPECT_EQ(scoreStrategy(2, 2048, {}, kCache), 520);
  EXPECT_EQ(scoreStrategy(2, 2049, {}, kCache), 20);
  // Radix 8 gets its bonus, larger radices a penalty and a capped radix term.
  EXPECT_EQ(scoreStrategy(8, 1 << 20, {}, kCache), 80 + 50);
  EXPECT_EQ(scoreStrategy(16, 1 << 20, {}, kCache), 160 - 800);
  EXPECT_EQ(scoreStrategy(32, 1 << 20, {}, kCache), 200 - 1600);
  // Extreme arguments neither overflow nor wrap around.
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(scoreStrategy(2, big, {}, kCache), 20);
  EXPECT_EQ(scoreStrategy(big, 1, {}, kCache), std::numeric_limits<std::int64_t>::min());
}

TEST(HasCodeletTest, BinarySearchOfTheAscendingList) {
  EXPECT_TRUE(hasCodelet(4, kLeaves));
  EXPECT_TRUE(hasCodelet(512, kLeaves));
  EXPECT_TRUE(hasCodelet(64, kLeaves));
  EXPECT_FALSE(hasCodelet(2, kLeaves));
  EXPECT_FALSE(hasCodelet(1024, kLeaves));
  EXPECT_FALSE(hasCodelet(48, kLeaves));
  EXPECT_FALSE(hasCodelet(4, {}));
}

TEST(ScratchSizeRecursiveTest, RegionsOfEveryLevel) {
  EXPECT_EQ(ScratchSizeRecursive(nullptr), 0);
  for (std::int64_t n : {1, 2, 64, 512}) {
    EXPECT_EQ(ScratchSizeRecursive(PlanDecomposition(n, kLeaves, kCache).get()), n);
  }
  EXPECT_EQ(ScratchSizeRecursive(PlanDecomposition(1024, kLeaves, kCache).get()), 1536);
  EXPECT_EQ(ScratchSizeRecursive(PlanDecomposition(4096, kLeaves, kCache).get()), 6656);
  EXPECT_EQ(ScratchSizeRecursive(PlanDecomposition(65536, kLeaves, kCache).get()), 109056);
  // A split node without a child needs its own length.
  EXPECT_EQ(ScratchSizeRecursive(PlanDecomposition(10, kLeaves, kCache).get()), 10);
}

TEST(DecomposeStrategyTest, StringDepthAndCodeletCount) {
  const auto leaf = PlanDecomposition(256, kLeaves, kCache);
  EXPECT_EQ(leaf->String(), "Codelet");
  EXPECT_EQ(leaf->Depth(), 1);
  EXPECT_EQ(leaf->CodeletCount(), 1);

  const auto tree = PlanDecomposition(4096, kLeaves, kCache);
  EXPECT_EQ(tree->String(), "Split-4");
  EXPECT_EQ(tree->Recursive->Recursive->String(), "Codelet");
  EXPECT_EQ(tree->Depth(), 3);
  EXPECT_EQ(tree->CodeletCount(), 16);

  const auto ten = PlanDecomposition(10, kLeaves, kCache);
  EXPECT_EQ(ten->String(), "Split-2");
  EXPECT_EQ(ten->Depth(), 1);
  EXPECT_EQ(ten->CodeletCount(), 0);

  // Factors past 9 give the character with that code.
  DecomposeStrategy node;
  node.SplitFactor = 16;
  EXPECT_EQ(node.String(), "Split-@");
  node.SplitFactor = 0x2A - '0';
  EXPECT_EQ(node.String(), "Split-*");
}

}  // namespace
}  // namespace ravel::fft::transform
