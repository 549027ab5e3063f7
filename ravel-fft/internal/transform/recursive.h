// File: ravel-fft/internal/transform/recursive.h
//
// The recursive transform: runs one forward or inverse transform over a
// DecomposeStrategy tree (decompose.h) with the tree's twiddle table
// (combine.h). Forward: X[k] = sum_j x[j] exp(-2 pi i jk/n); inverse: the
// + sign and the factor 1/n.
//
// A split node of radix r and sub-size s gathers the sub-sequences x[i],
// x[i + r], x[i + 2r], ... into contiguous scratch, transforms each into its
// own slot with the child node, and merges the slots into dst with the
// combine step of its radix (the inverse then scales by 1/r). A leaf runs the
// registry's codelet for its length, or the portable radix-2 transform with
// the leaf's bit-reversal table when the registry has none (or only one that
// needs a prepared twiddle table) or the codelet refuses.
//
// Arguments: src holds Size elements; dst at least Size (only the first Size
// are written) and may be the same array as src; twiddle is the tree's table
// (TwiddleFactorsRecursive); scratch holds at least ScratchSizeRecursive(tree)
// elements and overlaps neither dst nor src; the registry is the one of the
// element precision, features the plan's. Calls that break these conditions,
// or a tree that cannot run (a split node without a child, sizes that do not
// multiply up), throw base::Fault before anything is written. A leaf that no
// routine takes (a length that is not a power of two, without a codelet) also
// throws base::Fault instead of leaving its output unwritten.
//
// No allocation, no locks: the tree, table and registry are only read, and a
// call writes dst and its scratch only, so concurrent calls need separate
// scratch.
#ifndef RAVEL_FFT_INTERNAL_TRANSFORM_RECURSIVE_H_
#define RAVEL_FFT_INTERNAL_TRANSFORM_RECURSIVE_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/internal/transform/decompose.h"

namespace ravel::fft::transform {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// RecursiveForward, RecursiveInverse: the transform from twiddle offset 0.
void RecursiveForward(std::span<Complex64> dst, std::span<const Complex64> src,
                      const DecomposeStrategy* strategy, std::span<const Complex64> twiddle,
                      std::span<Complex64> scratch,
                      const registry::CodeletRegistry<Complex64>& registry,
                      const cpu::Features& features);
void RecursiveForward(std::span<Complex128> dst, std::span<const Complex128> src,
                      const DecomposeStrategy* strategy, std::span<const Complex128> twiddle,
                      std::span<Complex128> scratch,
                      const registry::CodeletRegistry<Complex128>& registry,
                      const cpu::Features& features);
void RecursiveInverse(std::span<Complex64> dst, std::span<const Complex64> src,
                      const DecomposeStrategy* strategy, std::span<const Complex64> twiddle,
                      std::span<Complex64> scratch,
                      const registry::CodeletRegistry<Complex64>& registry,
                      const cpu::Features& features);
void RecursiveInverse(std::span<Complex128> dst, std::span<const Complex128> src,
                      const DecomposeStrategy* strategy, std::span<const Complex128> twiddle,
                      std::span<Complex128> scratch,
                      const registry::CodeletRegistry<Complex128>& registry,
                      const cpu::Features& features);

// recursiveForwardWithTwiddle, recursiveInverseWithTwiddle: the transform of
// the node strategy reading its table from twiddleOffset on; the result is
// the offset just past what the node consumed (where a next sibling's table
// begins), which for a whole tree from offset 0 is the table's length.
std::int64_t recursiveForwardWithTwiddle(std::span<Complex64> dst, std::span<const Complex64> src,
                                         const DecomposeStrategy* strategy,
                                         std::span<const Complex64> twiddle,
                                         std::int64_t twiddleOffset, std::span<Complex64> scratch,
                                         const registry::CodeletRegistry<Complex64>& registry,
                                         const cpu::Features& features);
std::int64_t recursiveForwardWithTwiddle(std::span<Complex128> dst,
                                         std::span<const Complex128> src,
                                         const DecomposeStrategy* strategy,
                                         std::span<const Complex128> twiddle,
                                         std::int64_t twiddleOffset,
                                         std::span<Complex128> scratch,
                                         const registry::CodeletRegistry<Complex128>& registry,
                                         const cpu::Features& features);
std::int64_t recursiveInverseWithTwiddle(std::span<Complex64> dst, std::span<const Complex64> src,
                                         const DecomposeStrategy* strategy,
                                         std::span<const Complex64> twiddle,
                                         std::int64_t twiddleOffset, std::span<Complex64> scratch,
                                         const registry::CodeletRegistry<Complex64>& registry,
                                         const cpu::Features& features);
std::int64_t recursiveInverseWithTwiddle(std::span<Complex128> dst,
                                         std::span<const Complex128> src,
                                         const DecomposeStrategy* strategy,
                                         std::span<const Complex128> twiddle,
                                         std::int64_t twiddleOffset,
                                         std::span<Complex128> scratch,
                                         const registry::CodeletRegistry<Complex128>& registry,
                                         const cpu::Features& features);

// leafCodelet(reg, n, features): the registry's row for a leaf of length n,
// or nullptr when the lookup finds none or the row needs a prepared twiddle
// table (it has TwiddleSize or PrepareTwiddle), which a leaf does not have.
template <Complex T>
const registry::CodeletEntry<T>* leafCodelet(const registry::CodeletRegistry<T>& reg,
                                             std::int64_t n, const cpu::Features& features);

// ScratchRegions<T>: the scratch of a split node of radix r and sub-size s:
// subResults [0, r*s) (slot i = [i*s, (i+1)*s)), subInput [r*s, r*s + s), and
// childScratch, the next ScratchSizeRecursive(child) elements.
template <Complex T>
struct ScratchRegions {
  std::span<T> subResults;
  std::span<T> subInput;
  std::span<T> childScratch;
};

// splitScratch(scratch, strategy): the three regions of a split node's
// scratch; scratch must hold ScratchSizeRecursive(&strategy) elements.
template <Complex T>
ScratchRegions<T> splitScratch(std::span<T> scratch, const DecomposeStrategy& strategy);

// ditForwardBitrev, ditInverseBitrev: the kernels' radix-2 transforms with a
// permutation table (kernels::DITForwardBitrev, kernels::DITInverseBitrev).
bool ditForwardBitrev(std::span<Complex64> dst, std::span<const Complex64> src,
                      std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                      std::span<const std::int64_t> bitrev);
bool ditForwardBitrev(std::span<Complex128> dst, std::span<const Complex128> src,
                      std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                      std::span<const std::int64_t> bitrev);
bool ditInverseBitrev(std::span<Complex64> dst, std::span<const Complex64> src,
                      std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                      std::span<const std::int64_t> bitrev);
bool ditInverseBitrev(std::span<Complex128> dst, std::span<const Complex128> src,
                      std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                      std::span<const std::int64_t> bitrev);

// scaleComplexSlice(dst, factor): multiplies the real and the imaginary part
// of every element of dst by factor (for single precision, pass the factor
// formed in double precision and rounded once).
void scaleComplexSlice(std::span<Complex64> dst, float factor);
void scaleComplexSlice(std::span<Complex128> dst, double factor);

}  // namespace ravel::fft::transform

#endif  // RAVEL_FFT_INTERNAL_TRANSFORM_RECURSIVE_H_
