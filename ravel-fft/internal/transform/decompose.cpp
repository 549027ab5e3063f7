/*
 * Plans a chain of split nodes and measures finished chains. PlanDecomposition scores each radix
 * by the length it leaves, then calls itself on that length, so the choice is made level by level
 * without comparing whole trees. All sub-transforms of a node share its one child, so the walks
 * follow a single path. A null child marks a length that could not be split, and each walk has to
 * allow for it.
 */
#include "ravel-fft/internal/transform/decompose.h"

#include <algorithm>
#include <limits>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::transform {
namespace {

// appendUTF8(out, code): the UTF-8 form of one code point; anything that is
// not a Unicode scalar value becomes U+FFFD.
void appendUTF8(std::string& out, std::int64_t code) {
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  const auto c = static_cast<std::uint32_t>(code);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// saturate(v): v clamped to the signed 64-bit range.
std::int64_t saturate(__int128 v) {
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::string DecomposeStrategy::String() const {
  if (UseCodelet) return "Codelet";
  std::string out = "Split-";
  // '0' + SplitFactor, formed without overflow.
  const std::int64_t code =
      SplitFactor > std::numeric_limits<std::int64_t>::max() - '0' ? -1 : '0' + SplitFactor;
  // A code of -1 stands for a sum that would overflow, and appendUTF8 turns it into U+FFFD. A
  // factor of 4 gives the single byte '4'; a factor of 200 gives code 248 and two bytes, C3 B8.
  appendUTF8(out, code);
  return out;
}

std::int64_t DecomposeStrategy::Depth() const {
  std::int64_t depth = 0;
  for (const DecomposeStrategy* node = this; node != nullptr; node = node->Recursive.get()) {
    ++depth;
    if (node->UseCodelet) break;
  }
  return depth;
}

std::int64_t DecomposeStrategy::CodeletCount() const {
  __int128 count = 1;
  for (const DecomposeStrategy* node = this;; node = node->Recursive.get()) {
    if (node == nullptr) return 0;
    if (node->UseCodelet) break;
    // count is at most 2^63 - 1 before each product, so multiplying it by a 64-bit NumSubs fits in
    // 128 bits. For 4096 split by 4 twice over leaves of 256 the result is 16.
    count = std::max<__int128>(0, std::min<__int128>(count * node->NumSubs,
                                                    std::numeric_limits<std::int64_t>::max()));
  }
  return saturate(count);
}

std::unique_ptr<DecomposeStrategy> newLeafStrategy(std::int64_t n) {
  auto leaf = std::make_unique<DecomposeStrategy>();
  leaf->Size = n;
  leaf->UseCodelet = true;
  // Zero also passes the bit test, so n > 0 has to be checked as well.
  if (n > 0 && (n & (n - 1)) == 0) leaf->LeafBitrev = math::ComputeBitReversalIndices(n);
  return leaf;
}

bool hasCodelet(std::int64_t size, std::span<const std::int64_t> codeletSizes) {
  return std::binary_search(codeletSizes.begin(), codeletSizes.end(), size);
}

std::int64_t scoreStrategy(std::int64_t radix, std::int64_t subSize,
                           std::span<const std::int64_t> codeletSizes, std::int64_t cacheSize) {
  // Every term is formed in 128 bits, so no radix or size can overflow.
  const __int128 r = radix;
  __int128 score = std::min<__int128>(10 * r, 200);
  // 16 bytes per element (double-precision complex) for both precisions.
  if (static_cast<__int128>(subSize) * 16 <= cacheSize) score += 500;
  // This bonus outweighs the other terms for the radices in combineRadices, so a split that lands
  // on a leaf size wins.
  if (hasCodelet(subSize, codeletSizes)) score += 10000;
  if (radix == 4) score += 100;
  if (radix == 8) score += 50;
  if (radix > 8) score -= 50 * r;
  return saturate(score);
}

std::unique_ptr<DecomposeStrategy> PlanDecomposition(std::int64_t n,
                                                     std::span<const std::int64_t> codeletSizes,
                                                     std::int64_t cacheSize) {
  if (hasCodelet(n, codeletSizes) || (!codeletSizes.empty() && n < codeletSizes.front())) {
    return newLeafStrategy(n);
  }
  std::unique_ptr<DecomposeStrategy> best;
  // Radix 2 scores at least 20 and radix 4 at least 140, so the first radix that passes the
  // divisibility test is accepted.
  std::int64_t bestScore = -1;
  for (const std::int64_t radix : combineRadices) {
    if (radix >= n || n % radix != 0) continue;
    const std::int64_t subSize = n / radix;
    const std::int64_t score = scoreStrategy(radix, subSize, codeletSizes, cacheSize);
    if (score <= bestScore) continue;  // on a tie the radix tried first stays
    auto node = std::make_unique<DecomposeStrategy>();
    node->Size = n;
    node->SplitFactor = radix;
    node->SubSize = subSize;
    node->NumSubs = radix;
    node->UseCodelet = false;
    // The child may be null, as for n = 10 with leaves starting at 4, where 5 is neither a leaf
    // nor even; the node is kept all the same.
    node->Recursive = PlanDecomposition(subSize, codeletSizes, cacheSize);
    best = std::move(node);
    bestScore = score;
  }
  return best;
}

std::int64_t ScratchSizeRecursive(const DecomposeStrategy* strategy) {
  if (strategy == nullptr) return 0;
  if (strategy->UseCodelet || strategy->Recursive == nullptr) return strategy->Size;
  // The child's need is counted once, not per sibling. For 1024 over leaves of 256 this is 256 +
  // 256 + 1024 = 1536.
  return ScratchSizeRecursive(strategy->Recursive.get()) + strategy->SubSize +
         strategy->SplitFactor * strategy->SubSize;
}

}  // namespace ravel::fft::transform
