#include "ravel-fft/internal/memory/grow_only_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/testutil/counting.h"

namespace ravel::fft::memory {
namespace {

using Map = GrowOnlyMap<std::int64_t, std::vector<std::int64_t>, std::hash<std::int64_t>, 8>;

// A key found through a view type, as the prepared-table cache does it.
struct Named {
  std::string name;
  bool operator==(const Named&) const = default;
};
struct NameView {
  std::string_view name;
  friend bool operator==(const Named& k, const NameView& v) { return k.name == v.name; }
};
struct NameHash {
  std::size_t operator()(const Named& k) const { return std::hash<std::string_view>{}(k.name); }
  std::size_t operator()(const NameView& k) const { return std::hash<std::string_view>{}(k.name); }
};

// The first value stored under a key is the one every later Insert and Find
// returns (same address); other keys, also those sharing a bucket (eight
// buckets here, so the powers of two and the hundred keys collide), stay
// apart; a key never stored is not found.
TEST(GrowOnlyMapTest, FirstStoredValueWinsAndKeysStayApart) {
  Map map;
  EXPECT_EQ(map.Find(std::int64_t{5}), nullptr);
  const std::vector<std::int64_t>& first = map.Insert(5, {1, 2, 3});
  const std::vector<std::int64_t>& again = map.Insert(5, {9});
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(first, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(map.Find(std::int64_t{5}), &first);

  std::vector<const std::vector<std::int64_t>*> stored;
  for (std::int64_t k = 0; k < 100; ++k) stored.push_back(&map.Insert(k << 10, {k}));
  for (std::int64_t k = 0; k < 100; ++k) {
    const std::vector<std::int64_t>* hit = map.Find(k << 10);
    ASSERT_EQ(hit, stored[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(*hit, std::vector<std::int64_t>{k});
  }
  EXPECT_EQ(map.Find(std::int64_t{6}), nullptr);
  EXPECT_EQ(map.Find(std::int64_t{5}), &first);

  GrowOnlyMap<Named, int, NameHash> named;
  const int& a = named.Insert(Named{"dit512_avx2"}, 1);
  named.Insert(Named{"dit512_avx512"}, 2);
  EXPECT_EQ(named.Find(NameView{"dit512_avx2"}), &a);
  EXPECT_EQ(*named.Find(NameView{"dit512_avx512"}), 2);
  EXPECT_EQ(named.Find(NameView{"dit512"}), nullptr);
}

// A hit takes no lock and allocates nothing.
TEST(GrowOnlyMapTest, FindTakesNoLockAndAllocatesNothing) {
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "counting is off under the sanitizers";
  Map map;
  for (std::int64_t k = 0; k < 64; ++k) map.Insert(k, {k});
  base::testutil::CountingScope counting;
  bool all = true;
  for (std::int64_t k = 0; k < 64; ++k) all = map.Find(k) != nullptr && all;
  counting.Stop();
  EXPECT_TRUE(all);
  EXPECT_EQ(counting.allocations(), 0);
  EXPECT_EQ(counting.locks(), 0);
}

// Threads racing to store and read the same new keys all end up with the
// one stored value of each key, complete (readers never see a node before
// its value).
TEST(GrowOnlyMapConcurrentTest, RacingInsertsAndFindsAgreeOnOneValue) {
  constexpr int kThreads = 6;
  constexpr std::int64_t kKeys = 200;
  Map map;
  std::barrier sync(kThreads);
  std::vector<std::vector<const std::vector<std::int64_t>*>> seen(kThreads);
  std::atomic<int> torn{0};
  auto worker = [&](int id) {
    sync.arrive_and_wait();
    for (std::int64_t k = 0; k < kKeys; ++k) {
      const std::int64_t key = (k * 7 + id) % kKeys;
      if (const std::vector<std::int64_t>* hit = map.Find(key)) {
        if (hit->size() != 2 || (*hit)[0] != key) torn.fetch_add(1);
      }
      map.Insert(key, {key, id});
    }
    for (std::int64_t k = 0; k < kKeys; ++k) seen[static_cast<std::size_t>(id)].push_back(map.Find(k));
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id) threads.emplace_back(worker, id);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  for (std::int64_t k = 0; k < kKeys; ++k) {
    const std::vector<std::int64_t>* stored = seen[0][static_cast<std::size_t>(k)];
    ASSERT_NE(stored, nullptr) << k;
    EXPECT_EQ((*stored)[0], k);
    for (int id = 1; id < kThreads; ++id) {
      EXPECT_EQ(seen[static_cast<std::size_t>(id)][static_cast<std::size_t>(k)], stored) << k;
    }
  }
}

}  // namespace
}  // namespace ravel::fft::memory
