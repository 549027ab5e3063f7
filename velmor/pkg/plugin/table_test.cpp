/*
 * Exercises the component table: registration hands out rising identifiers, lookup returns the
 * pointer behind one, and unregistering hands the wrapper back as an owner and leaves a hole. Two
 * tests run on one thread and cover reuse and misses. The last lets three readers probe around the
 * newest identifier while one writer registers and releases.
 */
#include "velmor/pkg/plugin/table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velmor::plugin {
namespace {

TEST(ComponentTableTest, IdentifiersIncreaseAndAreNeverReused) {
  auto* a = new componentWrapper();
  auto* b = new componentWrapper();
  // The later checks are relative to ida, so wrappers registered earlier in the process do not
  // matter.
  const uintptr_t ida = registerComponent(a);
  const uintptr_t idb = registerComponent(b);
  ASSERT_NE(ida, 0u);
  EXPECT_EQ(idb, ida + 1);
  EXPECT_EQ(a->id, ida);
  EXPECT_EQ(lookupComponent(ida), a);
  EXPECT_EQ(lookupComponent(idb), b);

  // The returned owner is a temporary, so a is deleted by this statement and must not be
  // dereferenced afterwards.
  EXPECT_EQ(unregisterComponent(ida).get(), a);
  auto* c = new componentWrapper();
  const uintptr_t idc = registerComponent(c);
  EXPECT_EQ(idc, idb + 1);
  EXPECT_EQ(lookupComponent(ida), nullptr);  // the slot stays empty

  // A second final release of the same identifier changes nothing.
  EXPECT_EQ(unregisterComponent(ida), nullptr);
  EXPECT_EQ(lookupComponent(idb), b);
  unregisterComponent(idb);
  unregisterComponent(idc);
}

TEST(ComponentTableTest, LookupsThatFindNothing) {
  const uintptr_t cases[] = {0, ~uintptr_t{0}, uintptr_t{1} << 62, kComponentChunk * kComponentChunks,
                             kComponentChunk * kComponentChunks - 1};
  for (uintptr_t id : cases) {
    EXPECT_EQ(lookupComponent(id), nullptr) << id;
    EXPECT_EQ(unregisterComponent(id), nullptr) << id;
  }
  EXPECT_EQ(registerComponent(nullptr), 0u);
}

TEST(ComponentTableConcurrentTest, ReadersRaceRegistrationAndRelease) {
  constexpr int kRounds = 3000;
  // The test owns every wrapper until the readers stop, so a reader may look
  // at whatever it finds.
  std::vector<std::unique_ptr<componentWrapper>> pool;
  for (int i = 0; i < kRounds; ++i) pool.push_back(std::make_unique<componentWrapper>());
  std::atomic<uintptr_t> latest{0};
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::atomic<int64_t> found{0};
  std::atomic<int> started{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      started++;
      // At least one pass after the writer is done, when the last two
      // wrappers are still registered.
      bool last = false;
      do {
        // done is read before latest: once it is true, latest holds the final identifier, so the
        // last pass probes the two wrappers still registered.
        last = done.load();
        const uintptr_t id = latest.load();
        // With id 10 this probes 6 to 11, a mix of released, live and not yet registered
        // identifiers.
        for (uintptr_t probe = id > 4 ? id - 4 : 1; probe <= id + 1; ++probe) {
          const componentWrapper* w = lookupComponent(probe);
          if (w == nullptr) continue;
          found++;
          if (w->id != probe) mismatches++;
        }
      } while (!last);
    });
  }
  while (started.load() < 3) std::this_thread::yield();
  uintptr_t first = 0;
  for (int i = 0; i < kRounds; ++i) {
    const uintptr_t id = registerComponent(pool[static_cast<size_t>(i)].get());
    ASSERT_NE(id, 0u);
    if (i == 0) first = id;
    latest.store(id);
    if (i >= 2) {
      std::unique_ptr<componentWrapper> back = unregisterComponent(id - 2);
      ASSERT_EQ(back.get(), pool[static_cast<size_t>(i - 2)].get());
      (void)back.release();  // still owned by the pool
    }
  }
  done.store(true);
  for (auto& t : readers) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GT(found.load(), 0);
  // Only the last two are still registered; the others give null. release() leaves deletion to the
  // pool.
  for (uintptr_t id = first; id <= latest.load(); ++id) (void)unregisterComponent(id).release();
}

}  // namespace
}  // namespace velmor::plugin
