/*
 * Runs a transform by walking a decomposition tree depth first. The entry points go through one
 * checked call, which validates the tree and the buffer sizes once; the recursion below it then
 * relies on them without testing again. Each node takes its twiddles at a running offset and
 * returns the offset behind them, so the order in which nodes are visited must match the order in
 * which the table was laid out: a node's own block, then its children's one after another.
 * Direction is a template parameter, which selects the codelet, the combine step and the scaling
 * at compile time.
 */
#include "ravel-fft/internal/transform/recursive.h"

#include <cstddef>

#include "base/fault.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/transform/combine.h"

namespace ravel::fft::transform {
namespace {

using fftypes::Real;

template <Complex T>
using Registry = registry::CodeletRegistry<T>;

// checkCall: the conditions the transform relies on, tested once per call
// before anything is written; a broken one is a fault of the caller.
template <Complex T>
void checkCall(std::span<T> dst, std::span<const T> src, const DecomposeStrategy* strategy,
               std::span<const T> twiddle, std::int64_t twiddleOffset, std::span<T> scratch) {
  // This has to come first, since everything below reads the tree.
  if (strategy == nullptr) base::Panic("ravelfft: recursive transform without a decomposition");
  // All sub-transforms of a node share one child node, so the tree is a chain and one loop sees
  // every level. A missing child panics in the body before the loop would step to it.
  for (const DecomposeStrategy* node = strategy; !node->UseCodelet;
       node = node->Recursive.get()) {
    const DecomposeStrategy* child = node->Recursive.get();
    // The order of the tests matters: the child is tested for null before its Size is read, and
    // SplitFactor is at least 1 before it divides. Size 32 with factor 4 needs SubSize 8, NumSubs
    // 4 and a child of Size 8.
    const bool wellFormed = child != nullptr && node->SplitFactor >= 1 && node->SubSize >= 1 &&
                            node->NumSubs == node->SplitFactor &&
                            node->Size % node->SplitFactor == 0 &&
                            node->Size / node->SplitFactor == node->SubSize &&
                            child->Size == node->SubSize;
    if (!wellFormed) base::Panic("ravelfft: recursive transform with a malformed decomposition");
  }
  // A negative Size turns into a huge value here, but the next condition rejects it before the
  // converted value is used.
  const auto size = static_cast<std::size_t>(strategy->Size);
  if (strategy->Size < 0 || src.size() != size || dst.size() < size) {
    base::Panic("ravelfft: recursive transform with a wrong data length");
  }
  // The required sizes are computed from the tree, so its shape has to be checked before this
  // point.
  const std::int64_t need = estimateTwiddleSize(strategy);
  // The offset is subtracted from the table size instead of being added to need, which avoids
  // overflow; the test before it keeps the difference from going negative. A table of 16 with
  // offset 12 passes for a need of 4 and fails for 5.
  if (twiddleOffset < 0 || static_cast<std::int64_t>(twiddle.size()) < twiddleOffset ||
      static_cast<std::int64_t>(twiddle.size()) - twiddleOffset < need) {
    base::Panic("ravelfft: recursive transform with a short twiddle table");
  }
  if (static_cast<std::int64_t>(scratch.size()) < ScratchSizeRecursive(strategy)) {
    base::Panic("ravelfft: recursive transform with short scratch");
  }
}

// The divisor is a SplitFactor, which checkCall has shown to be at least 1. For a radix of 4 the
// result is exactly 0.25; for a radix that is no power of two it is rounded.
template <Complex T>
Real<T> inverseOf(std::int64_t r) {
  return static_cast<Real<T>>(1.0 / static_cast<double>(r));
}

// Transforms src into dst for one node and returns the twiddle offset behind the node and all its
// descendants. For size 8 split into 2 x 4 over leaves, starting at 0, the node's block is [0, 8),
// the leaves use [8, 12) and [12, 16), and the result is 16.
template <bool kInverse, Complex T>
std::int64_t runNode(std::span<T> dst, std::span<const T> src, const DecomposeStrategy& node,
                     std::span<const T> twiddle, std::int64_t offset, std::span<T> scratch,
                     const Registry<T>& reg, const cpu::Features& features) {
  if (node.UseCodelet) {
    // The length comes from src; it equals the node's Size, because checkCall compared them at the
    // root and each split passes down exactly SubSize elements.
    const std::size_t m = src.size();
    const auto leafTwiddle = twiddle.subspan(static_cast<std::size_t>(offset), m);
    bool done = false;
    // A row can exist without a codelet for this direction, and a codelet can decline by returning
    // false. Both cases leave done false and fall through to the portable routine.
    if (const auto* entry = leafCodelet(reg, static_cast<std::int64_t>(m), features)) {
      const auto codelet = kInverse ? entry->Inverse : entry->Forward;
      done = codelet != nullptr && codelet(dst, src, leafTwiddle, scratch);
    }
    if (!done) {
      done = kInverse ? ditInverseBitrev(dst, src, leafTwiddle, scratch, node.LeafBitrev)
                      : ditForwardBitrev(dst, src, leafTwiddle, scratch, node.LeafBitrev);
    }
    // Only a leaf length that is not a power of two, with no codelet that
    // takes it, gets here; its output would be left unwritten.
    if (!done) {
      base::Panicf("ravelfft: recursive transform has no routine for a leaf of length %d", m);
    }
    // A leaf consumes one twiddle per element whichever routine ran, so the offsets of later
    // siblings do not depend on the codelet choice.
    return offset + static_cast<std::int64_t>(m);
  }

  const auto r = static_cast<std::size_t>(node.SplitFactor);
  const auto s = static_cast<std::size_t>(node.SubSize);
  const ScratchRegions<T> regions = splitScratch(scratch, node);
  // The block holds r rows of s factors, row i belonging to slot i. The children's tables start
  // right behind it.
  const std::span<const T> block = twiddle.subspan(static_cast<std::size_t>(offset), r * s);
  std::int64_t childOffset = offset + static_cast<std::int64_t>(r * s);
  // dst is not written until this loop has ended, so src is fully gathered first; this is what
  // lets a split node work with dst and src in the same array.
  for (std::size_t i = 0; i < r; ++i) {
    // Gathers with stride r: for r = 2, s = 4 and i = 1 it copies src[1], src[3], src[5] and
    // src[7]. The same s elements of scratch serve every i, since a child is done with its input
    // before the next gather.
    for (std::size_t j = 0; j < s; ++j) regions.subInput[j] = src[i + r * j];
    // The child gets only childScratch to work in, so it cannot disturb finished slots. Its
    // returned offset is where the next sibling starts; the siblings must therefore run in order.
    childOffset = runNode<kInverse, T>(regions.subResults.subspan(i * s, s), regions.subInput,
                                       *node.Recursive, twiddle, childOffset,
                                       regions.childScratch, reg, features);
  }

  const std::span<const T> subs = regions.subResults;
  // slot(i) is the transform of sub-sequence i, and row(i) holds the factors to apply to it.
  const auto slot = [&](std::size_t i) { return subs.subspan(i * s, s); };
  const auto row = [&](std::size_t i) { return block.subspan(i * s, s); };
  // Radix 2 and 4 take their slots and rows separately and leave out row(0), because the factors
  // of the first sub-sequence are all 1. Radix 8 and the general case take both arrays whole and
  // find the slots by SubSize. The general case also serves odd factors and a factor of 1.
  if (r == 2) {
    if constexpr (kInverse) {
      combineRadix2Conj<T>(dst, slot(0), slot(1), row(1));
    } else {
      combineRadix2<T>(dst, slot(0), slot(1), row(1));
    }
  } else if (r == 4) {
    if constexpr (kInverse) {
      combineRadix4Conj<T>(dst, slot(0), slot(1), slot(2), slot(3), row(1), row(2), row(3));
    } else {
      combineRadix4<T>(dst, slot(0), slot(1), slot(2), slot(3), row(1), row(2), row(3));
    }
  } else if (r == 8) {
    if constexpr (kInverse) {
      combineRadix8Conj<T>(dst, subs, block, node.SubSize);
    } else {
      combineRadix8<T>(dst, subs, block, node.SubSize);
    }
  } else {
    if constexpr (kInverse) {
      combineGeneralConj<T>(dst, subs, block, node.SubSize, node.SplitFactor);
    } else {
      combineGeneral<T>(dst, subs, block, node.SubSize, node.SplitFactor);
    }
  }
  // Each split contributes only its own 1/r. A tree of size 32 that splits by 4 over leaves of 8
  // gets 1/4 here, and the inverse leaves have to supply 1/8, which makes 1/32 in all. Scaling by
  // 1/Size here would apply the leaf's share twice.
  if constexpr (kInverse) scaleComplexSlice(dst.first(r * s), inverseOf<T>(node.SplitFactor));
  // After the last child this is the end of the whole subtree's table.
  return childOffset;
}

// The single gate between the entry points and the recursion.
template <bool kInverse, Complex T>
std::int64_t runChecked(std::span<T> dst, std::span<const T> src,
                        const DecomposeStrategy* strategy, std::span<const T> twiddle,
                        std::int64_t twiddleOffset, std::span<T> scratch, const Registry<T>& reg,
                        const cpu::Features& features) {
  // Must run before dst.first below, which is undefined for a dst shorter than src.
  checkCall(dst, src, strategy, twiddle, twiddleOffset, scratch);
  // Only the first Size elements of dst belong to the transform.
  return runNode<kInverse, T>(dst.first(src.size()), src, *strategy, twiddle, twiddleOffset,
                              scratch, reg, features);
}

}  // namespace

template <Complex T>
const registry::CodeletEntry<T>* leafCodelet(const registry::CodeletRegistry<T>& reg,
                                             std::int64_t n, const cpu::Features& features) {
  const registry::CodeletEntry<T>* entry = reg.Lookup(n, features);
  // A leaf can offer only its plain run of n factors. A row that expects a table in a prepared
  // form would misread them, so it is treated as absent and the caller falls back to the portable
  // routine.
  if (entry == nullptr || entry->TwiddleSize != nullptr || entry->PrepareTwiddle != nullptr) {
    return nullptr;
  }
  return entry;
}

// Call it for split nodes only, since it reads the child. The subspans are not checked here, so a
// short scratch has to be rejected earlier, as checkCall does.
template <Complex T>
ScratchRegions<T> splitScratch(std::span<T> scratch, const DecomposeStrategy& strategy) {
  const auto r = static_cast<std::size_t>(strategy.SplitFactor);
  const auto s = static_cast<std::size_t>(strategy.SubSize);
  // The children run one after another and share this region, so it is sized for one child and not
  // for r of them. With r = 4 and s = 8 the slots take [0, 32), the gathered input [32, 40), and
  // the child's part starts at 40.
  const auto child = static_cast<std::size_t>(ScratchSizeRecursive(strategy.Recursive.get()));
  return ScratchRegions<T>{
      .subResults = scratch.subspan(0, r * s),
      .subInput = scratch.subspan(r * s, s),
      .childScratch = scratch.subspan(r * s + s, child),
  };
}

// The header only declares these templates, so callers in other source files link against the
// instantiations made here. Another element type would need its own lines.
template const registry::CodeletEntry<Complex64>* leafCodelet<Complex64>(
    const registry::CodeletRegistry<Complex64>&, std::int64_t, const cpu::Features&);
template const registry::CodeletEntry<Complex128>* leafCodelet<Complex128>(
    const registry::CodeletRegistry<Complex128>&, std::int64_t, const cpu::Features&);
template ScratchRegions<Complex64> splitScratch<Complex64>(std::span<Complex64>,
                                                           const DecomposeStrategy&);
template ScratchRegions<Complex128> splitScratch<Complex128>(std::span<Complex128>,
                                                             const DecomposeStrategy&);

// Only the direction is given explicitly; the element type is deduced from the spans. The returned
// end offset is dropped, as no sibling follows a whole tree.
void RecursiveForward(std::span<Complex64> dst, std::span<const Complex64> src,
                      const DecomposeStrategy* strategy, std::span<const Complex64> twiddle,
                      std::span<Complex64> scratch,
                      const registry::CodeletRegistry<Complex64>& registry,
                      const cpu::Features& features) {
  runChecked<false>(dst, src, strategy, twiddle, 0, scratch, registry, features);
}

void RecursiveForward(std::span<Complex128> dst, std::span<const Complex128> src,
                      const DecomposeStrategy* strategy, std::span<const Complex128> twiddle,
                      std::span<Complex128> scratch,
                      const registry::CodeletRegistry<Complex128>& registry,
                      const cpu::Features& features) {
  runChecked<false>(dst, src, strategy, twiddle, 0, scratch, registry, features);
}

// The result is already scaled by 1/n on return, so callers must not scale it again.
void RecursiveInverse(std::span<Complex64> dst, std::span<const Complex64> src,
                      const DecomposeStrategy* strategy, std::span<const Complex64> twiddle,
                      std::span<Complex64> scratch,
                      const registry::CodeletRegistry<Complex64>& registry,
                      const cpu::Features& features) {
  runChecked<true>(dst, src, strategy, twiddle, 0, scratch, registry, features);
}

void RecursiveInverse(std::span<Complex128> dst, std::span<const Complex128> src,
                      const DecomposeStrategy* strategy, std::span<const Complex128> twiddle,
                      std::span<Complex128> scratch,
                      const registry::CodeletRegistry<Complex128>& registry,
                      const cpu::Features& features) {
  runChecked<true>(dst, src, strategy, twiddle, 0, scratch, registry, features);
}

// The table check counts from twiddleOffset. For two trees that need 16 factors each, the first
// call from 0 returns 16, the second starts there, and a shared table must hold 32.
std::int64_t recursiveForwardWithTwiddle(std::span<Complex64> dst, std::span<const Complex64> src,
                                         const DecomposeStrategy* strategy,
                                         std::span<const Complex64> twiddle,
                                         std::int64_t twiddleOffset, std::span<Complex64> scratch,
                                         const registry::CodeletRegistry<Complex64>& registry,
                                         const cpu::Features& features) {
  return runChecked<false>(dst, src, strategy, twiddle, twiddleOffset, scratch, registry,
                           features);
}

std::int64_t recursiveForwardWithTwiddle(std::span<Complex128> dst,
                                         std::span<const Complex128> src,
                                         const DecomposeStrategy* strategy,
                                         std::span<const Complex128> twiddle,
                                         std::int64_t twiddleOffset,
                                         std::span<Complex128> scratch,
                                         const registry::CodeletRegistry<Complex128>& registry,
                                         const cpu::Features& features) {
  return runChecked<false>(dst, src, strategy, twiddle, twiddleOffset, scratch, registry,
                           features);
}

// Consumes the table exactly as the forward form does, so one table and the same offsets serve
// both directions.
std::int64_t recursiveInverseWithTwiddle(std::span<Complex64> dst, std::span<const Complex64> src,
                                         const DecomposeStrategy* strategy,
                                         std::span<const Complex64> twiddle,
                                         std::int64_t twiddleOffset, std::span<Complex64> scratch,
                                         const registry::CodeletRegistry<Complex64>& registry,
                                         const cpu::Features& features) {
  return runChecked<true>(dst, src, strategy, twiddle, twiddleOffset, scratch, registry,
                          features);
}

std::int64_t recursiveInverseWithTwiddle(std::span<Complex128> dst,
                                         std::span<const Complex128> src,
                                         const DecomposeStrategy* strategy,
                                         std::span<const Complex128> twiddle,
                                         std::int64_t twiddleOffset,
                                         std::span<Complex128> scratch,
                                         const registry::CodeletRegistry<Complex128>& registry,
                                         const cpu::Features& features) {
  return runChecked<true>(dst, src, strategy, twiddle, twiddleOffset, scratch, registry,
                          features);
}

// The overloads let runNode call one name for either precision. The bool must be passed on: false
// is what makes runNode panic instead of returning with the leaf's output unwritten.
bool ditForwardBitrev(std::span<Complex64> dst, std::span<const Complex64> src,
                      std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                      std::span<const std::int64_t> bitrev) {
  return kernels::DITForwardBitrev(dst, src, twiddle, scratch, bitrev);
}

bool ditForwardBitrev(std::span<Complex128> dst, std::span<const Complex128> src,
                      std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                      std::span<const std::int64_t> bitrev) {
  return kernels::DITForwardBitrev(dst, src, twiddle, scratch, bitrev);
}

// Has to include the leaf's own factor 1/m, since runNode adds only the 1/r of each split.
bool ditInverseBitrev(std::span<Complex64> dst, std::span<const Complex64> src,
                      std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                      std::span<const std::int64_t> bitrev) {
  return kernels::DITInverseBitrev(dst, src, twiddle, scratch, bitrev);
}

bool ditInverseBitrev(std::span<Complex128> dst, std::span<const Complex128> src,
                      std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                      std::span<const std::int64_t> bitrev) {
  return kernels::DITInverseBitrev(dst, src, twiddle, scratch, bitrev);
}

// Takes two real multiplications per element, with no mixing of the parts as in a complex product.
// An empty span is left as it is.
void scaleComplexSlice(std::span<Complex64> dst, float factor) {
  for (Complex64& x : dst) x = Complex64(x.real() * factor, x.imag() * factor);
}

void scaleComplexSlice(std::span<Complex128> dst, double factor) {
  for (Complex128& x : dst) x = Complex128(x.real() * factor, x.imag() * factor);
}

}  // namespace ravel::fft::transform
