// File: ravel-fft/internal/transform/combine.h
//
// The twiddle table of a decomposition tree and the combine steps that merge
// the sub-transforms of a split node.
//
// Table layout, in preorder from offset 0: a split node of length n = r*s
// stores its r-by-s block (entry rho*s + k = exp(-2 pi i rho k / n), row 0 all
// ones), then the complete table of its child once per sub-transform, one
// copy after the other; a leaf of length m stores the plain table
// exp(-2 pi i k / m). Values are computed in double precision and rounded
// once to the element precision. The same table serves both directions: the
// inverse combine steps conjugate what they read.
//
// Combine steps write dst (r*s elements) from r slots of s sub-results and
// the rows of the node's block; they do not scale (the inverse transform
// multiplies by 1/r afterwards). dst must overlap neither the slots nor the
// block; every span must be at least as long as the step reads or writes.
// Products are the plain complex products of fftypes (no recovery, no fused
// multiply-add).
//
// The table is built at plan time (it allocates); the combine steps allocate
// nothing, keep no state and may run on any thread.
#ifndef RAVEL_FFT_INTERNAL_TRANSFORM_COMBINE_H_
#define RAVEL_FFT_INTERNAL_TRANSFORM_COMBINE_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/transform/decompose.h"

namespace ravel::fft::transform {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// conj(x): x with its imaginary part negated.
inline Complex64 conj(Complex64 x) { return {x.real(), -x.imag()}; }
inline Complex128 conj(Complex128 x) { return {x.real(), -x.imag()}; }

// multiplyByI(x): i*x = (-Im x, Re x), without a multiplication.
inline Complex64 multiplyByI(Complex64 x) { return {-x.imag(), x.real()}; }
inline Complex128 multiplyByI(Complex128 x) { return {-x.imag(), x.real()}; }

// multiplyByNegI(x): -i*x = (Im x, -Re x), without a multiplication.
inline Complex64 multiplyByNegI(Complex64 x) { return {x.imag(), -x.real()}; }
inline Complex128 multiplyByNegI(Complex128 x) { return {x.imag(), -x.real()}; }

// makeComplexFromAngle<T>(angle): (cos angle, sin angle) in double precision,
// each part rounded once to the element precision.
template <Complex T>
T makeComplexFromAngle(double angle);

// estimateTwiddleSize(strategy): the length of the tree's table; 0 for no
// tree. A leaf, or a split node without a child, counts its Size.
std::int64_t estimateTwiddleSize(const DecomposeStrategy* strategy);

// fillTwiddles(buffer, strategy, offset): writes the table of strategy into
// buffer from offset on and returns the offset just past it. Entries that
// would fall outside the buffer are not written.
template <Complex T>
std::int64_t fillTwiddles(std::span<T> buffer, const DecomposeStrategy& strategy,
                          std::int64_t offset);

// TwiddleFactorsRecursive<T>(strategy): the table of the tree, a new 64-byte
// aligned array of estimateTwiddleSize(strategy) entries (empty for no tree).
template <Complex T>
memory::AlignedBuffer<T> TwiddleFactorsRecursive(const DecomposeStrategy* strategy);

// combineRadix2(dst, sub0, sub1, twiddle): s = sub0.size(); twiddle is row 1
// of the block. dst[k] = S0 + W1*S1, dst[k+s] = S0 - W1*S1.
template <Complex T>
void combineRadix2(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
                   std::span<const T> twiddle);
template <Complex T>
void combineRadix2Conj(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
                       std::span<const T> twiddle);

// combineRadix4(dst, sub0..sub3, twiddle1..3): s = sub0.size(); the twiddles
// are rows 1, 2 and 3 of the block. A radix-4 butterfly per column k.
template <Complex T>
void combineRadix4(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
                   std::span<const T> sub2, std::span<const T> sub3,
                   std::span<const T> twiddle1, std::span<const T> twiddle2,
                   std::span<const T> twiddle3);
template <Complex T>
void combineRadix4Conj(std::span<T> dst, std::span<const T> sub0, std::span<const T> sub1,
                       std::span<const T> sub2, std::span<const T> sub3,
                       std::span<const T> twiddle1, std::span<const T> twiddle2,
                       std::span<const T> twiddle3);

// combineRadix8(dst, subs, twiddles, subSize): subs holds the eight slots one
// after the other, twiddles the whole 8-by-subSize block. A direct 8-point
// transform per column, with its eight roots evaluated on every call.
template <Complex T>
void combineRadix8(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
                   std::int64_t subSize);
template <Complex T>
void combineRadix8Conj(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
                       std::int64_t subSize);

// combineGeneral(dst, subs, twiddles, subSize, radix): any radix >= 1; a
// direct radix-point transform per column, with its radix*(radix-1) roots
// evaluated on every call.
template <Complex T>
void combineGeneral(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
                    std::int64_t subSize, std::int64_t radix);
template <Complex T>
void combineGeneralConj(std::span<T> dst, std::span<const T> subs, std::span<const T> twiddles,
                        std::int64_t subSize, std::int64_t radix);

// Every template above is instantiated for Complex64 and Complex128 in
// combine.cpp.

}  // namespace ravel::fft::transform

#endif  // RAVEL_FFT_INTERNAL_TRANSFORM_COMBINE_H_
