// File: ravel-vecmath/arch/amd64/sse2/sse2.h
//
// The SSE2 form of the vector-math operations (level 1): two doubles or four
// floats per 128-bit vector, then the remaining elements one at a time with
// the same formulas. Seventeen operations: this form has no
// AddScaledBlockInPlace.
//
// The operations are the checking functions of ravel-vecmath/arch/checked.h
// (the generic form's checks, faults and texts) around this form's vector
// routines (routines.h). The element-wise operations, dither and rotating
// decay give the generic form's results bit for bit. The reductions keep one
// partial result per lane:
//   Sum, DotProduct: lane j adds elements 2k + j in order of k (from +0),
//     then lane 0 + lane 1, then an odd last element (product).
//   MaxAbs: lanes start at |x[0]|, |x[1]| and take step(lane, |x[2k + j]|),
//     then step(lane 0, lane 1), then step(result, |x[n - 1]|) for odd n;
//     step(r, v) is r when r > v and v otherwise, so a NaN survives only when
//     no later step compares against it.
// Unaligned arrays are fine. Nothing here tests the processor: call these
// only where ravel::vecmath::cpu::Supports(kSSE2) holds.
#ifndef RAVEL_VECMATH_ARCH_AMD64_SSE2_SSE2_H_
#define RAVEL_VECMATH_ARCH_AMD64_SSE2_SSE2_H_

#include "ravel-vecmath/arch/checked.h"

namespace ravel::vecmath::arch {
namespace amd64::sse2 {
// Kernels: this form's kernel set (sse2.cpp).
struct Kernels;
}  // namespace amd64::sse2
extern template struct Checked<amd64::sse2::Kernels, false>;
}  // namespace ravel::vecmath::arch

namespace ravel::vecmath::arch::amd64::sse2 {

// The seventeen operations (no AddScaledBlockInPlace); Entry() gives
// "sse2", level 1, priority 10.
using Ops = Checked<Kernels, false>;
inline constexpr auto& AddBlock = Ops::AddBlock;
inline constexpr auto& AddBlockInPlace = Ops::AddBlockInPlace;
inline constexpr auto& MulBlock = Ops::MulBlock;
inline constexpr auto& MulBlockInPlace = Ops::MulBlockInPlace;
inline constexpr auto& ScaleBlock = Ops::ScaleBlock;
inline constexpr auto& ScaleBlockInPlace = Ops::ScaleBlockInPlace;
inline constexpr auto& AddMulBlock = Ops::AddMulBlock;
inline constexpr auto& MulAddBlock = Ops::MulAddBlock;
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

}  // namespace ravel::vecmath::arch::amd64::sse2

#endif  // RAVEL_VECMATH_ARCH_AMD64_SSE2_SSE2_H_
