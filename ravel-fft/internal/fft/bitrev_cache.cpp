#include "ravel-fft/internal/fft/bitrev_cache.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::fft {
namespace {

// The cache: entries are only ever added. Map nodes and the vectors' storage
// never move once stored, so spans handed out stay valid for the module's
// life.
struct BitrevCache {
  std::shared_mutex bitrevCacheMu;
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> bitrevCache;
};

BitrevCache& TheCache() {
  static BitrevCache cache;
  return cache;
}

}  // namespace

std::span<const std::int64_t> cachedBitReversalIndices(std::int64_t n) {
  if (n <= 0) return {};
  BitrevCache& c = TheCache();
  {
    std::shared_lock lock(c.bitrevCacheMu);
    auto it = c.bitrevCache.find(n);
    if (it != c.bitrevCache.end()) return it->second;
  }
  std::vector<std::int64_t> table = math::ComputePermutationIndices(n, 2);
  std::unique_lock lock(c.bitrevCacheMu);
  auto [it, inserted] = c.bitrevCache.try_emplace(n, std::move(table));
  return it->second;
}

}  // namespace ravel::fft::fft
