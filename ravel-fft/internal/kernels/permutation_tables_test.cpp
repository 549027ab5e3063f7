/*
 * Checks the compile-time permutation tables in two independent ways. The first test recomputes
 * each listed table at run time from its length and rule, compares the two, and then sorts a copy
 * to show that no index is missing or repeated. The second compares leading entries with literal
 * values, so it does not depend on the run-time function. The tests share only the constant tables
 * and can run in any order.
 */
#include "ravel-fft/internal/kernels/permutation_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::kernels {
namespace {

// The span has dynamic extent so that tables of different lengths fit in one array; it only views
// the static table. The rule must be the one the table was built with.
struct NamedTable {
  const char* name;
  std::span<const std::int64_t> table;
  std::int64_t rule;
};

// Each compile-time table equals the run-time rule and is a permutation.
TEST(PermutationTables, MatchTheRuntimeRule) {
  // This list is kept by hand: a new named table is checked only once it has a row here.
  const NamedTable tables[] = {
      {"bitrevSize16Radix2", bitrevSize16Radix2, 2},
      {"bitrevSize64Radix4", bitrevSize64Radix4, 4},
      {"bitrevSize256Radix2", bitrevSize256Radix2, 2},
      {"bitrevSize256Radix4", bitrevSize256Radix4, 4},
      {"bitrevSize512Radix2", bitrevSize512Radix2, 2},
      {"bitrevSize512Radix8", bitrevSize512Radix8, 8},
      {"bitrevSize512Radix4Then2", bitrevSize512Radix4Then2, -24},
      {"bitrevSize1024Radix4", bitrevSize1024Radix4, 4},
      {"bitrevSize2048Radix4Then2", bitrevSize2048Radix4Then2, -24},
      {"bitrevSize4096Radix4", bitrevSize4096Radix4, 4},
      {"bitrevSize8192Radix4Then2", bitrevSize8192Radix4Then2, -24},
      {"bitrevSize16384Radix4", bitrevSize16384Radix4, 4},
      {"bitrevSize32768Radix4Then2", bitrevSize32768Radix4Then2, -24},
      {"bitrevSize65536Radix4", bitrevSize65536Radix4, 4},
      {"bitrev128Radix2", bitrev128Radix2, 2},
      {"bitrev32Radix2", bitrev32Radix2, 2},
      {"bitrev32Radix4Then2", bitrev32Radix4Then2, -24},
      {"bitrev64Radix2", bitrev64Radix2, 2},
      {"bitrevSize1024Radix2", bitrevSize1024Radix2, 2},
      {"bitrevSize4096Radix2", bitrevSize4096Radix2, 2},
      {"bitrevSize8192Radix2", bitrevSize8192Radix2, 2},
      {"bitrevSize16384Radix2", bitrevSize16384Radix2, 2},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    const auto n = static_cast<std::int64_t>(t.table.size());
    const std::vector<std::int64_t> want = math::ComputePermutationIndices(n, t.rule);
    // Must stop on a mismatch, because std::equal below takes its length from want alone.
    ASSERT_EQ(want.size(), t.table.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), t.table.begin()));
    std::vector<std::int64_t> sorted(t.table.begin(), t.table.end());
    std::sort(sorted.begin(), sorted.end());
    // Sorted entries equal 0 .. n-1 only if each index occurs exactly once.
    for (std::int64_t i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i);
    EXPECT_EQ(t.table.front(), 0);
    // The last index has every digit at its maximum, so reversal keeps it; for rule -24 it is 2 *
    // (h - 1) + 1 = n - 1.
    EXPECT_EQ(t.table.back(), n - 1);
  }
}

TEST(PermutationTables, LeadingEntries) {
  const std::vector<std::int64_t> b16(bitrevSize16Radix2.begin(), bitrevSize16Radix2.end());
  EXPECT_EQ(b16, (std::vector<std::int64_t>{0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}));
  // With h = 16, entry 1 is 2 * rev4(1) = 2 * 4 = 8; entry 16 starts the odd half, and entry 17 is
  // 8 + 1 = 9.
  const std::int64_t b32[] = {0, 8, 16, 24, 2, 10, 18, 26, 4, 12, 20, 28, 6, 14, 22, 30, 1, 9, 17, 25, 3, 11};
  for (std::size_t i = 0; i < std::size(b32); ++i) EXPECT_EQ(bitrev32Radix4Then2[i], b32[i]) << i;
  EXPECT_NE(bitrev32Radix4Then2[1], bitrev32Radix2[1]);
  const std::int64_t b64[] = {0, 16, 32, 48, 4, 20, 36, 52, 8, 24, 40, 56, 12, 28, 44, 60};
  for (std::size_t i = 0; i < std::size(b64); ++i) EXPECT_EQ(bitrevSize64Radix4[i], b64[i]) << i;
  // Entry 8 is octal 010, which reads the same reversed, so it stays 8.
  const std::int64_t b512r8[] = {0, 64, 128, 192, 256, 320, 384, 448, 8, 72, 136, 200};
  for (std::size_t i = 0; i < std::size(b512r8); ++i) EXPECT_EQ(bitrevSize512Radix8[i], b512r8[i]) << i;
  EXPECT_NE(bitrevSize512Radix8[1], bitrevSize512Radix2[1]);
  const std::int64_t b512[] = {0, 128, 256, 384, 32, 160, 288, 416, 64};
  for (std::size_t i = 0; i < std::size(b512); ++i) EXPECT_EQ(bitrevSize512Radix4Then2[i], b512[i]) << i;
  // Entry h = 256 is the first odd source index, 2 * 0 + 1, beyond the reach of the literals
  // above.
  EXPECT_EQ(bitrevSize512Radix4Then2[256], 1);
}

}  // namespace
}  // namespace ravel::fft::kernels
