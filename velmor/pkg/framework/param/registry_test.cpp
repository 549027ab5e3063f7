/*
 * Exercises the registry through its public calls, first on one thread and then with readers
 * racing a writer. The small helpers build parameters and reduce the registry to its list of
 * identifiers, so that order and content can be compared in one step. The concurrent test relies
 * on the registry only ever growing.
 */
#include "velmor/pkg/framework/param/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace velmor::framework::param {
namespace {

// Builds a parameter on the default range, already holding the given normalised value.
std::unique_ptr<Parameter> Param(uint32_t id, double value = 0) {
  auto p = New(id, "P").Build();
  p->SetNormalized(value);
  return p;
}

std::vector<uint32_t> IDs(const Registry& r) {
  std::vector<uint32_t> ids;
  for (Parameter* p : r.All()) ids.push_back(p->ID);
  return ids;
}

TEST(RegistryTest, DuplicateStopsTheCall) {
  auto r = NewRegistry();
  // The repeat is inside a single call, so the check has to cover entries added moments earlier,
  // not just those from previous calls.
  auto st = r->Add(Param(1), Param(2), Param(1));
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrDuplicateID));
  EXPECT_EQ(st.error().Message(), "parameter ID already registered: 1");
  EXPECT_EQ(r->Count(), 2);
  ASSERT_NE(r->GetByIndex(1), nullptr);
  EXPECT_EQ(r->GetByIndex(1)->ID, 2u);

  // Earlier parameters of the call stay, later ones are not added.
  auto st2 = r->Add(Param(3), Param(2), Param(4));
  ASSERT_FALSE(st2.has_value());
  EXPECT_EQ(st2.error().Message(), "parameter ID already registered: 2");
  EXPECT_EQ(IDs(*r), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(r->Get(4), nullptr);

  // The registered parameter keeps its identity: the duplicate did not replace it.
  Parameter* two = r->Get(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two, r->GetByIndex(1));
}

TEST(RegistryTest, LookupsOfUnknownEntriesAnswerAbsent) {
  Registry r;
  EXPECT_EQ(r.Count(), 0);
  EXPECT_EQ(r.GetByIndex(0), nullptr);
  // The largest 32-bit identifier must work like any other, with no value reserved to mean "none".
  ASSERT_TRUE(r.Add(Param(10, 0.25), Param(0xFFFFFFFFu, 0.75)).has_value());

  for (int32_t bad : {-1, 2, 1000, std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(r.GetByIndex(bad), nullptr) << bad;
  }
  auto [absent, ok] = r.GetOK(11);
  EXPECT_EQ(absent, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(r.GetNormalized(11), (std::pair<double, bool>{0.0, false}));

  auto [p, found] = r.GetOK(0xFFFFFFFFu);
  ASSERT_TRUE(found);
  EXPECT_EQ(p->ID, 0xFFFFFFFFu);
  EXPECT_EQ(r.GetNormalized(10), (std::pair<double, bool>{0.25, true}));
  EXPECT_EQ(r.GetNormalized(0xFFFFFFFFu), (std::pair<double, bool>{0.75, true}));
}

TEST(RegistryTest, AllIsASnapshotInRegistrationOrder) {
  Registry r;
  ASSERT_TRUE(r.Add(Param(30), Param(10)).has_value());
  std::vector<std::unique_ptr<Parameter>> list;
  list.push_back(Param(20));
  list.push_back(nullptr);  // skipped
  ASSERT_TRUE(r.Add(std::move(list)).has_value());

  auto snapshot = r.All();
  // Registering after the snapshot was taken must leave its size at 3 while the registry grows to
  // 4.
  ASSERT_TRUE(r.Add(Param(5)).has_value());
  EXPECT_EQ(snapshot.size(), 3u);
  EXPECT_EQ(IDs(r), (std::vector<uint32_t>{30, 10, 20, 5}));
  EXPECT_EQ(r.Count(), 4);
  for (int32_t i = 0; i < r.Count(); ++i)
    EXPECT_EQ(r.All()[static_cast<size_t>(i)], r.GetByIndex(i));
}

TEST(RegistryConcurrentTest, ReadersRaceRegistrationAndValueWrites) {
  constexpr uint32_t kParams = 500;
  Registry r;
  std::atomic<bool> done{false};
  // Threads count their failures here, and the main thread checks the total once all have been
  // joined.
  std::atomic<int> faults{0};
  std::atomic<int> ready{0};

  auto reader = [&] {
    ready.fetch_add(1);
    while (!done.load(std::memory_order_acquire)) {
      // The count is read first. As entries are never removed, every index below n must resolve,
      // however many are added meanwhile.
      const int32_t n = r.Count();
      for (int32_t i = 0; i < n; ++i) {
        Parameter* p = r.GetByIndex(i);
        // Parameters are added with ID == index, so the index must match.
        if (p == nullptr || p->ID != static_cast<uint32_t>(i)) faults.fetch_add(1);
        auto [v, ok] = r.GetNormalized(static_cast<uint32_t>(i));
        if (!ok || v < 0 || v > 1) faults.fetch_add(1);
      }
      // All is called after Count, so its list may be longer than n but not shorter.
      if (r.All().size() < static_cast<size_t>(n)) faults.fetch_add(1);
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(reader);

  std::thread writer([&] {
    while (ready.load() < 3) std::this_thread::yield();  // start once every reader runs
    // Identifiers ascend from 0 with a single writer, which is what makes each ID equal its index
    // for the readers.
    for (uint32_t id = 0; id < kParams; ++id) {
      if (!r.Add(Param(id)).has_value()) faults.fetch_add(1);
      // Value writes go straight to the parameter, without the registry lock.
      if (Parameter* p = r.GetByIndex(static_cast<int32_t>(id / 2))) {
        // id % 7 runs from 0 to 6, so the value stays within 0..1, as the readers expect.
        p->SetNormalized((id % 7) / 6.0);
      }
    }
  });
  writer.join();
  // Set only after the writer has finished, so the readers keep running through the whole
  // registration.
  done.store(true, std::memory_order_release);
  for (auto& t : readers) t.join();

  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(r.Count(), static_cast<int32_t>(kParams));
}

}  // namespace
}  // namespace velmor::framework::param
