/*
 * Checks that the prepared twiddle cache builds one table per key, hands the same storage to later
 * callers, stores nothing when it has no table to give, and agrees on one table under concurrent
 * first requests. Fake size and preparation functions count their calls and write a ramp that
 * encodes length and direction, so the tests can tell a hit from a rebuild and one key's table
 * from another's. Each suite runs in both precisions, against caches local to a test and against
 * the process-wide ones.
 */
#include "ravel-fft/internal/kernels/prepared_twiddle_cache.h"

#include <atomic>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ravel::fft::kernels {
namespace {

// Preparation and size functions that count their calls, per precision.
template <Complex T>
struct Counters {
  // The counters live as long as the process and are shared by the tests of one precision, so
  // tests compare against a value read beforehand, not against zero. They are atomic because the
  // concurrent test calls these functions from several threads.
  static inline std::atomic<int> prepares{0};
  static inline std::atomic<int> sizes{0};
  // The answer sizeFromCounter gives next; a test sets it before each call to get.
  static inline std::atomic<std::int64_t> nextSize{0};
};

// prepareRamp: entry i = (i + 1 + n, +-1): recognisable per n and direction.
template <Complex T>
void prepareRamp(std::int64_t n, bool inverse, std::span<T> dst) {
  ++Counters<T>::prepares;
  for (std::size_t i = 0; i < dst.size(); ++i) {
    dst[i] = T(static_cast<fftypes::Real<T>>(static_cast<std::int64_t>(i) + 1 + n),
               inverse ? -1 : 1);
  }
}

template <Complex T>
std::int64_t sizePlus4(std::int64_t n) {
  ++Counters<T>::sizes;
  return n + 4;
}

// Ignores the length it is given, so a test can change the answer while the cache key stays the
// same.
template <Complex T>
std::int64_t sizeFromCounter(std::int64_t) {
  ++Counters<T>::sizes;
  return Counters<T>::nextSize.load();
}

// Gives the allocator of either precision one name with the function pointer type that get
// expects.
template <Complex T>
memory::AlignedBuffer<T> Alloc(std::int64_t n) {
  return memory::AllocAligned<T>(n);
}

bool Aligned64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

template <class T>
class PreparedTwiddleCacheTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(PreparedTwiddleCacheTest, Precisions);

TYPED_TEST(PreparedTwiddleCacheTest, FirstTableIsKeptAndSharedPerKey) {
  using T = TypeParam;
  preparedTwiddleCache<T> cache;
  const int before = Counters<T>::prepares.load();
  const auto a = cache.get(16, false, "row_a", sizePlus4<T>, prepareRamp<T>, Alloc<T>);
  // sizePlus4 makes the length 16 + 4 = 20.
  ASSERT_EQ(a.size(), 20u);
  EXPECT_TRUE(Aligned64(a.data()));
  // The ramp starts at 0 + 1 + 16 = 17 and ends at 19 + 1 + 16 = 36; the imaginary part 1 marks
  // the forward direction.
  EXPECT_EQ(a[0], T(17, 1));
  EXPECT_EQ(a[19], T(36, 1));
  const auto again = cache.get(16, false, "row_a", sizePlus4<T>, prepareRamp<T>, Alloc<T>);
  EXPECT_EQ(again.data(), a.data());
  EXPECT_EQ(again.size(), a.size());
  EXPECT_EQ(Counters<T>::prepares.load(), before + 1);

  // The other direction, another length and another signature with the same
  // functions each get a table of their own; the first stays put.
  const auto inv = cache.get(16, true, "row_a", sizePlus4<T>, prepareRamp<T>, Alloc<T>);
  const auto other = cache.get(16, false, "row_b", sizePlus4<T>, prepareRamp<T>, Alloc<T>);
  const auto longer = cache.get(32, false, "row_a", sizePlus4<T>, prepareRamp<T>, Alloc<T>);
  ASSERT_EQ(inv.size(), 20u);
  EXPECT_NE(inv.data(), a.data());
  EXPECT_EQ(inv[0], T(17, -1));
  EXPECT_NE(other.data(), a.data());
  EXPECT_NE(other.data(), inv.data());
  ASSERT_EQ(longer.size(), 36u);
  EXPECT_EQ(longer[0], T(33, 1));
  EXPECT_EQ(cache.get(16, false, "row_a", sizePlus4<T>, prepareRamp<T>, Alloc<T>).data(),
            a.data());
  // Four distinct keys were requested, (16, forward, row_a), (16, inverse, row_a), (16, forward,
  // row_b) and (32, forward, row_a), so four preparations ran; the repeated requests were hits.
  EXPECT_EQ(Counters<T>::prepares.load(), before + 4);
}

TYPED_TEST(PreparedTwiddleCacheTest, NoTableStoresNothing) {
  using T = TypeParam;
  preparedTwiddleCache<T> cache;
  const int prepares = Counters<T>::prepares.load();
  EXPECT_TRUE(cache.get(8, false, "r", nullptr, prepareRamp<T>, Alloc<T>).empty());
  EXPECT_TRUE(cache.get(8, false, "r", sizePlus4<T>, nullptr, Alloc<T>).empty());
  EXPECT_EQ(Counters<T>::prepares.load(), prepares);

  // A length of 0 (or below) is asked again on the next call, so a later
  // answer still makes a table for the same key.
  Counters<T>::nextSize = 0;
  const int sizes = Counters<T>::sizes.load();
  EXPECT_TRUE(cache.get(12, false, "r", sizeFromCounter<T>, prepareRamp<T>, Alloc<T>).empty());
  Counters<T>::nextSize = -3;
  EXPECT_TRUE(cache.get(12, false, "r", sizeFromCounter<T>, prepareRamp<T>, Alloc<T>).empty());
  // Both refused calls reached the size function, which shows that the refusal itself was not
  // cached, and neither went on to prepare.
  EXPECT_EQ(Counters<T>::sizes.load(), sizes + 2);
  EXPECT_EQ(Counters<T>::prepares.load(), prepares);
  Counters<T>::nextSize = 5;
  const auto t = cache.get(12, false, "r", sizeFromCounter<T>, prepareRamp<T>, Alloc<T>);
  // The table has exactly the length the size function reported, 5, although the transform length
  // is 12.
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(Counters<T>::prepares.load(), prepares + 1);

  // The absent functions did not store anything under (8, false, "r") either.
  const auto eight = cache.get(8, false, "r", sizePlus4<T>, prepareRamp<T>, Alloc<T>);
  EXPECT_EQ(eight.size(), 12u);
  EXPECT_EQ(Counters<T>::prepares.load(), prepares + 2);
}

TYPED_TEST(PreparedTwiddleCacheTest, RegistryRowsThroughTheProcessCache) {
  using T = TypeParam;
  registry::CodeletEntry<T> row;
  row.Size = 64;
  // The process-wide cache outlives this test, so the signature must not be used by another test
  // that expects a fresh table. Both precisions can share it because their caches are separate.
  row.Signature = "prepared_cache_test_row";
  row.TwiddleSize = sizePlus4<T>;
  row.PrepareTwiddle = prepareRamp<T>;
  const auto fwd = GetPreparedTwiddle<T>(row, 64, false);
  ASSERT_EQ(fwd.size(), 68u);
  EXPECT_TRUE(Aligned64(fwd.data()));
  EXPECT_EQ(fwd[0], T(65, 1));
  EXPECT_EQ(GetPreparedTwiddle<T>(row, 64, false).data(), fwd.data());
  const auto inv = GetPreparedTwiddle<T>(row, 64, true);
  EXPECT_NE(inv.data(), fwd.data());
  EXPECT_EQ(inv[0], T(65, -1));

  registry::CodeletEntry<T> plain;
  plain.Size = 64;
  plain.Signature = "prepared_cache_test_plain";
  // This row sets neither table function, so the result must be the empty span that tells a caller
  // to use an ordinary table.
  EXPECT_TRUE(GetPreparedTwiddle<T>(plain, 64, false).empty());
}

template <class T>
class PreparedTwiddleConcurrentTest : public ::testing::Test {};
TYPED_TEST_SUITE(PreparedTwiddleConcurrentTest, Precisions);

// Threads that miss one new key at the same moment all get the one table
// that was stored first.
TYPED_TEST(PreparedTwiddleConcurrentTest, FirstRequestsShareOneTable) {
  using T = TypeParam;
  constexpr int kThreads = 8;
  preparedTwiddleCache<T> local;
  registry::CodeletEntry<T> row;
  row.Size = 128;
  row.Signature = std::string("prepared_cache_concurrent_") + std::string(fftypes::TypeName<T>());
  row.TwiddleSize = sizePlus4<T>;
  row.PrepareTwiddle = prepareRamp<T>;
  // Sized before the threads start, so each thread writes only its own slot and needs no lock; the
  // slots are read after the joins.
  std::vector<const T*> seenLocal(kThreads), seenGlobal(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Holds every thread until all eight have arrived, so that their first requests overlap as
      // far as possible. Several may then prepare a table, which is why this test compares
      // addresses and not call counts.
      start.arrive_and_wait();
      seenLocal[t] = local.get(128, true, row.Signature, sizePlus4<T>, prepareRamp<T>, Alloc<T>)
                         .data();
      seenGlobal[t] = GetPreparedTwiddle<T>(row, 128, true).data();
    });
  }
  for (auto& th : threads) th.join();
  const auto storedLocal = local.get(128, true, row.Signature, sizePlus4<T>, prepareRamp<T>,
                                     Alloc<T>);
  const auto storedGlobal = GetPreparedTwiddle<T>(row, 128, true);
  ASSERT_NE(storedLocal.data(), nullptr);
  // The same key in a local cache and in the process-wide one must give separate storage.
  EXPECT_NE(storedLocal.data(), storedGlobal.data());
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seenLocal[t], storedLocal.data()) << "thread " << t;
    EXPECT_EQ(seenGlobal[t], storedGlobal.data()) << "thread " << t;
  }
  // The last of 128 + 4 entries is index 131, so the ramp holds 131 + 1 + 128 = 260, with -1 for
  // the inverse.
  EXPECT_EQ(storedGlobal[131], T(260, -1));
}

}  // namespace
}  // namespace ravel::fft::kernels
