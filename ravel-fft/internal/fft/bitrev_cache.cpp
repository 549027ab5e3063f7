#include "ravel-fft/internal/fft/bitrev_cache.h"

#include <functional>
#include <vector>

#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/memory/grow_only_map.h"

namespace ravel::fft::fft {
namespace {

// The cache: entries are only ever added, read without a lock; the stored
// vectors' storage never moves, so spans handed out stay valid for the
// module's life.
using BitrevCache =
    memory::GrowOnlyMap<std::int64_t, std::vector<std::int64_t>, std::hash<std::int64_t>>;

BitrevCache& TheCache() {
  static BitrevCache cache;
  return cache;
}

}  // namespace

std::span<const std::int64_t> cachedBitReversalIndices(std::int64_t n) {
  if (n <= 0) return {};
  BitrevCache& cache = TheCache();
  if (const std::vector<std::int64_t>* hit = cache.Find(n)) return *hit;
  // Built without a lock; a table that lost the race is dropped by Insert.
  return cache.Insert(n, math::ComputePermutationIndices(n, 2));
}

}  // namespace ravel::fft::fft
