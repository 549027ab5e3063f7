/*
 * Exercises local registries, so the process-wide one stays untouched. One test alters the
 * caller's entry after registering it and reads a snapshot back to show order, duplicates and
 * copying; the other registers from several threads at once and checks that nothing is lost.
 */
#include "ravel-vecmath/internal/registry/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ravel-vecmath/arch/generic/generic.h"

namespace ravel::vecmath::registry {
namespace {

TEST(OpRegistryTest, RegisterKeepsCopiesInOrderAndDuplicates) {
  OpRegistry reg;
  EXPECT_TRUE(reg.Entries().empty());

  OpEntry first = arch::generic::Entry();
  OpEntry bare{.Name = "bare", .SIMDLevel = SIMDLevel::kAVX2, .Priority = -7};
  reg.Register(first);
  reg.Register(bare);
  reg.Register(first);  // the same name and level again
  // The registry holds copies: changing the caller's entry changes nothing.
  first.Name = "changed";
  first.Sum = nullptr;

  const std::vector<OpEntry> got = reg.Entries();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Name, "generic");
  EXPECT_EQ(got[0].Sum, &arch::generic::Sum);
  EXPECT_EQ(got[1].Name, "bare");
  EXPECT_EQ(got[1].SIMDLevel, SIMDLevel::kAVX2);
  EXPECT_EQ(got[1].Priority, -7);
  EXPECT_EQ(got[1].Sum, nullptr);  // empty operations are accepted
  EXPECT_EQ(got[2].Name, "generic");
  EXPECT_EQ(got[2].Sum, &arch::generic::Sum);
  EXPECT_FALSE(reg.Sorted());
}

TEST(OpRegistryTest, ConcurrentRegistrationsAllLand) {
  OpRegistry reg;
  constexpr int kThreads = 8, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while earlier threads run.
    threads.emplace_back([&reg, t] {
      for (int i = 0; i < kEach; ++i) {
        reg.Register(OpEntry{.Name = std::to_string(t), .Priority = i});
      }
    });
  }
  // Joining first completes every Register before the snapshot, which must then hold 8 x 200 =
  // 1600 entries.
  for (auto& th : threads) th.join();

  const std::vector<OpEntry> got = reg.Entries();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kThreads * kEach));
  // Each thread's entries keep that thread's order.
  std::vector<int> next(kThreads, 0);
  for (const OpEntry& e : got) {
    // Name carries the thread and Priority its step: 0/0, 3/0, 0/1 passes, but 0/1 ahead of 0/0
    // fails because next[0] is still 0.
    const int t = std::stoi(e.Name);
    EXPECT_EQ(e.Priority, next[t]++);
  }
}

}  // namespace
}  // namespace ravel::vecmath::registry
