/*
 * Checks the process-wide bit-reversal cache against tables built by a plain bit-by-bit reference.
 * The first test compares contents, including the empty results for zero and negative lengths; the
 * second compares data pointers to show that a table stays put while other lengths are added. The
 * last releases eight threads together on lengths longer than the earlier tests use, then checks
 * that they all saw one pointer per length.
 */
#include "ravel-fft/internal/fft/bitrev_cache.h"

#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ravel::fft::fft {
namespace {

std::vector<std::int64_t> BitReversal(std::int64_t n) {
  int bits = 0;
  while ((std::int64_t{1} << bits) < n) ++bits;
  std::vector<std::int64_t> p(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t r = 0;
    // Bit b of i moves to position bits - 1 - b. For n = 8 and i = 3 (011), bit 0 gives 4 and bit
    // 1 gives 2, so r = 6. For n = 1 the loop does not run and r stays 0.
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    p[static_cast<std::size_t>(i)] = r;
  }
  return p;
}

std::vector<std::int64_t> ToVector(std::span<const std::int64_t> s) {
  return std::vector<std::int64_t>(s.begin(), s.end());
}

TEST(BitrevCacheTest, Tables) {
  EXPECT_EQ(ToVector(cachedBitReversalIndices(1)), std::vector<std::int64_t>{0});
  EXPECT_EQ(ToVector(cachedBitReversalIndices(8)),
            (std::vector<std::int64_t>{0, 4, 2, 6, 1, 5, 3, 7}));
  EXPECT_EQ(ToVector(cachedBitReversalIndices(1024)), BitReversal(1024));
  EXPECT_TRUE(cachedBitReversalIndices(0).empty());
  EXPECT_TRUE(cachedBitReversalIndices(-8).empty());
}

TEST(BitrevCacheTest, SameStoredTableOnEveryCall) {
  const auto first = cachedBitReversalIndices(64);
  const auto again = cachedBitReversalIndices(64);
  EXPECT_EQ(first.data(), again.data());
  EXPECT_EQ(first.size(), 64u);
  // Other lengths added later do not move it.
  for (std::int64_t n = 2; n <= 512; n *= 2) cachedBitReversalIndices(n);
  EXPECT_EQ(cachedBitReversalIndices(64).data(), first.data());
  EXPECT_EQ(ToVector(first), BitReversal(64));
}

// Threads that ask for lengths nobody asked for before, all at once, each get
// the one stored table per length.
TEST(BitrevConcurrentTest, RacingFirstLookupsShareOneTable) {
  constexpr int kThreads = 8;
  std::vector<std::int64_t> lengths;
  for (std::int64_t n = std::int64_t{1} << 11; n <= (std::int64_t{1} << 17); n *= 2) {
    lengths.push_back(n);
  }
  // Sized before the threads start; each thread then writes only its own row, so no lock is
  // needed.
  std::vector<std::vector<const std::int64_t*>> seen(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < 3; ++round) {
        // Alternate the order so threads meet on different lengths.
        for (std::size_t i = 0; i < lengths.size(); ++i) {
          const std::size_t k = (t % 2 == 0) ? i : lengths.size() - 1 - i;
          const auto table = cachedBitReversalIndices(lengths[k]);
          if (round == 0) {
            seen[t].resize(lengths.size());
            seen[t][k] = table.data();
          } else if (seen[t][k] != table.data()) {
            // A null entry sticks through later rounds, since it can never equal the pointer of a
            // non-empty table.
            seen[t][k] = nullptr;  // a different table: reported below
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    const auto stored = cachedBitReversalIndices(lengths[k]);
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(seen[t][k], stored.data()) << "thread " << t << " length " << lengths[k];
    }
    EXPECT_EQ(ToVector(stored), BitReversal(lengths[k]));
  }
}

}  // namespace
}  // namespace ravel::fft::fft
