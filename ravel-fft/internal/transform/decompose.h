// File: ravel-fft/internal/transform/decompose.h
//
// Plans the recursive (decimation-in-time) splitting of a transform length.
//
// PlanDecomposition builds a chain of DecomposeStrategy nodes: each split node
// divides its length by a radix (4 preferred, then 2) into equal sub-transforms
// that all share one child node, until a length remains that is one of the
// given leaf sizes (or is below the smallest of them). ScratchSizeRecursive
// gives the scratch, in elements, that the recursive transform needs for a
// tree.
//
// Everything here is pure: each call builds new nodes and keeps nothing. A
// finished tree is read-only and may be shared by any number of threads.
// Planning allocates (plan time only).
#ifndef RAVEL_FFT_INTERNAL_TRANSFORM_DECOMPOSE_H_
#define RAVEL_FFT_INTERNAL_TRANSFORM_DECOMPOSE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ravel::fft::transform {

// DecomposeStrategy: one node of a decomposition tree.
//
// A leaf (UseCodelet true) transforms Size elements directly; LeafBitrev then
// holds the radix-2 bit-reversal permutation of Size when Size is a power of
// two (empty otherwise). A split node has Size = SplitFactor * SubSize,
// NumSubs = SplitFactor, and Recursive describes every one of its
// sub-transforms (Recursive->Size = SubSize). A split node without a child
// (Recursive empty) can be planned for lengths without a factorisation below
// them; it cannot be executed.
struct DecomposeStrategy {
  std::int64_t Size = 0;
  std::int64_t SplitFactor = 0;
  std::int64_t SubSize = 0;
  std::int64_t NumSubs = 0;
  bool UseCodelet = false;
  std::unique_ptr<DecomposeStrategy> Recursive;
  std::vector<std::int64_t> LeafBitrev;

  // String(): "Codelet" for a leaf, else "Split-" followed by the character
  // whose code is '0' + SplitFactor (the digit for factors 2 to 9).
  std::string String() const;

  // Depth(): the number of nodes from this one down to the end of the chain
  // (1 for a leaf or a split node without a child).
  std::int64_t Depth() const;

  // CodeletCount(): how many leaf transforms one run of this node performs
  // (1 for a leaf; 0 when the chain ends without a leaf).
  std::int64_t CodeletCount() const;
};

// combineRadices: the split radices PlanDecomposition tries, in order.
inline constexpr std::array<std::int64_t, 2> combineRadices = {4, 2};

// PlanDecomposition(n, codeletSizes, cacheSize): the root of a tree for n, or
// empty when no radix of combineRadices divides n and n is neither a leaf size
// nor below the smallest one. codeletSizes must be ascending; cacheSize is a
// budget in bytes.
std::unique_ptr<DecomposeStrategy> PlanDecomposition(std::int64_t n,
                                                     std::span<const std::int64_t> codeletSizes,
                                                     std::int64_t cacheSize);

// newLeafStrategy(n): a leaf of length n (with its bit-reversal table when n
// is a power of two).
std::unique_ptr<DecomposeStrategy> newLeafStrategy(std::int64_t n);

// scoreStrategy(radix, subSize, codeletSizes, cacheSize): how good a split by
// radix into sub-transforms of subSize is; higher is better.
std::int64_t scoreStrategy(std::int64_t radix, std::int64_t subSize,
                           std::span<const std::int64_t> codeletSizes, std::int64_t cacheSize);

// hasCodelet(size, codeletSizes): size is in the ascending list.
bool hasCodelet(std::int64_t size, std::span<const std::int64_t> codeletSizes);

// ScratchSizeRecursive(strategy): complex elements of scratch that the
// recursive transform needs for the tree; 0 for no tree.
std::int64_t ScratchSizeRecursive(const DecomposeStrategy* strategy);

}  // namespace ravel::fft::transform

#endif  // RAVEL_FFT_INTERNAL_TRANSFORM_DECOMPOSE_H_
