// File: ravel-vecmath/arch/generic/generic.h
//
// The portable form of the vector-math operations (level 0): plain loops
// that every processor runs. The SSE2 and AVX2 forms give the same results
// bit for bit, except for Sum, DotProduct and MaxAbs, which they compute in
// lanes (see their headers).
//
// The operations, their formulas and their checks are those of
// ravel-vecmath/arch/checked.h. Every step is one rounded operation in the
// order its formula shows, products first, never fused. Reductions run from
// +0 in index order; MaxAbs starts from |x[0]| and takes |x[i]| only when it
// is greater, so a NaN survives only as x[0].
//
// Dither: the generator state is a DitherField of 64 words and an index 0 to
// 63, both owned by the caller, who seeds the words, keeps both between
// calls and passes the returned index to the next call. Each draw replaces
// the word at the index by the sum (modulo 2^32) of the words at index + 9
// and index + 40 (modulo 64), that is the words written 55 and 24 draws
// before, takes the new word as the draw and advances the index by one: an
// additive lagged-Fibonacci generator. One noise value takes two draws d1,
// d2, halves each as a signed 32-bit integer with an arithmetic shift and
// adds the halves: an integer in -2^31 to 2^31 - 2 with a triangular
// density, converted exactly to a double and multiplied by `scale` (pass
// A / 2^31 for an amplitude A). Of the 64 words only the 55 at index + 9 to
// index + 63 are read before being replaced; the generator's period is
// longest when at least one of them is odd. A state whose words are all
// zero gives silence; one whose words are all even never sets the low bit
// and repeats sooner.
#ifndef RAVEL_VECMATH_ARCH_GENERIC_GENERIC_H_
#define RAVEL_VECMATH_ARCH_GENERIC_GENERIC_H_

#include "ravel-vecmath/arch/checked.h"

namespace ravel::vecmath::arch {
namespace generic {
// Loops: this form's kernels (generic.cpp).
struct Loops;
}  // namespace generic
extern template struct Checked<generic::Loops>;
}  // namespace ravel::vecmath::arch

namespace ravel::vecmath::arch::generic {

// The eighteen operations; Entry() gives "generic", level 0, priority 0,
// every operation set.
using Ops = Checked<Loops>;
inline constexpr auto& AddBlock = Ops::AddBlock;
inline constexpr auto& AddBlockInPlace = Ops::AddBlockInPlace;
inline constexpr auto& MulBlock = Ops::MulBlock;
inline constexpr auto& MulBlockInPlace = Ops::MulBlockInPlace;
inline constexpr auto& ScaleBlock = Ops::ScaleBlock;
inline constexpr auto& ScaleBlockInPlace = Ops::ScaleBlockInPlace;
inline constexpr auto& AddMulBlock = Ops::AddMulBlock;
inline constexpr auto& MulAddBlock = Ops::MulAddBlock;
inline constexpr auto& AddScaledBlockInPlace = Ops::AddScaledBlockInPlace;
inline constexpr auto& MaxAbs = Ops::MaxAbs;
inline constexpr auto& Sum = Ops::Sum;
inline constexpr auto& DotProduct = Ops::DotProduct;
inline constexpr auto& Magnitude = Ops::Magnitude;
inline constexpr auto& Power = Ops::Power;
inline constexpr auto& GenerateTPDF = Ops::GenerateTPDF;
inline constexpr auto& AddDitherTPDF = Ops::AddDitherTPDF;
inline constexpr auto& RotateDecayComplexF32 = Ops::RotateDecayComplexF32;
inline constexpr auto& RotateDecayAccumulateF32 = Ops::RotateDecayAccumulateF32;
inline constexpr auto& Entry = Ops::Entry;

}  // namespace ravel::vecmath::arch::generic

#endif  // RAVEL_VECMATH_ARCH_GENERIC_GENERIC_H_
