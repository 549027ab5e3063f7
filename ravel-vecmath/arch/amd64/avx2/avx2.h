// File: ravel-vecmath/arch/amd64/avx2/avx2.h
//
// The AVX2 form of the vector-math operations (level 3): four doubles or
// eight floats per 256-bit vector, then the remaining elements one at a time
// with the same formulas. All eighteen operations.
//
// The operations are the checking functions of ravel-vecmath/arch/checked.h
// (the generic form's checks, faults and texts) around this form's vector
// routines (routines.h). The element-wise operations, dither and rotating
// decay give the generic form's results bit for bit. The reductions keep one
// partial result per lane:
//   Sum, DotProduct: with n >= 4, lane j (0 to 3) adds elements 4k + j in
//     order of k (from +0); then ((lane 0 + lane 1) + lane 2) + lane 3, then
//     the n mod 4 remaining elements (products) in order. With n < 4, one sum
//     from +0 in order, as in the generic form.
//   MaxAbs: with n >= 4, lane j starts at |x[j]| and takes step(lane,
//     |x[4k + j]|) for every further whole block; then
//     step(step(step(lane 0, lane 1), lane 2), lane 3), then step(result, |t|)
//     for each remaining element t. With n < 4: |x[0]|, then step(result,
//     |x[i]|) in order. step(r, v) is r when r > v and v otherwise, so a NaN
//     survives only when no later step compares against it.
// Unaligned arrays are fine; the routines clear the upper vector state before
// they return. Products and sums are separate instructions (never fused),
// although these files are compiled with FMA enabled. Nothing here tests the
// processor: call these only where ravel::vecmath::cpu::Supports(kAVX2)
// holds.
#ifndef RAVEL_VECMATH_ARCH_AMD64_AVX2_AVX2_H_
#define RAVEL_VECMATH_ARCH_AMD64_AVX2_AVX2_H_

#include "ravel-vecmath/arch/checked.h"

namespace ravel::vecmath::arch {
namespace amd64::avx2 {
// Kernels: this form's kernel set (avx2.cpp).
struct Kernels;
}  // namespace amd64::avx2
extern template struct Checked<amd64::avx2::Kernels>;
}  // namespace ravel::vecmath::arch

namespace ravel::vecmath::arch::amd64::avx2 {

// The eighteen operations; Entry() gives "avx2", level 3, priority 20.
using Ops = Checked<Kernels>;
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

}  // namespace ravel::vecmath::arch::amd64::avx2

#endif  // RAVEL_VECMATH_ARCH_AMD64_AVX2_AVX2_H_
