// File: ravel-vecmath/vecmath.h
//
// Vector math: eighteen operations on caller-owned arrays, each in three
// forms that give the same results (bit for bit, except where a reduction
// documents its own order of additions):
//
//   ravel-vecmath/arch/generic        plain loops (level 0)
//   ravel-vecmath/arch/amd64/sse2     128-bit vectors (level 1)
//   ravel-vecmath/arch/amd64/avx2     256-bit vectors (level 3)
//
// Fourteen operations work on arrays of doubles (block arithmetic,
// reductions, split-complex magnitude and power), two generate triangular
// dither from a caller-owned state, two advance a bank of decaying complex
// phasors in single precision. Every form describes itself as one operation
// entry (ravel-vecmath/internal/registry); RegisterOperations() adds the
// three entries to the process-wide registry at start-up.
//
// Contract of every operation: arrays need no alignment; nothing allocates,
// locks or keeps state; no multiplication is ever fused with an addition;
// NaNs and infinities flow through. Unequal lengths where an operation needs
// equal ones are the caller's fault: a base::Fault "vecmath: slice length
// mismatch", thrown before any element is read or written. No form tests the
// processor: calling a vector form on a processor without its instruction
// set is the caller's error (see ravel-vecmath/cpu).
#ifndef RAVEL_VECMATH_VECMATH_H_
#define RAVEL_VECMATH_VECMATH_H_

#include <array>
#include <cstdint>
#include <span>

namespace ravel::vecmath {

// DitherField: the dither generator's state, 64 words owned by the caller;
// it travels with an index 0 to 63 (see ravel-vecmath/arch/generic).
using DitherField = std::array<std::uint32_t, 64>;

// The operation signatures shared by the three forms.
using BinaryBlockFunc = void (*)(std::span<double> dst, std::span<const double> a,
                                 std::span<const double> b);
using InPlaceBlockFunc = void (*)(std::span<double> dst, std::span<const double> src);
using ScaleBlockFunc = void (*)(std::span<double> dst, std::span<const double> src,
                                double scale);
using ScaleBlockInPlaceFunc = void (*)(std::span<double> dst, double scale);
using AddMulBlockFunc = void (*)(std::span<double> dst, std::span<const double> a,
                                 std::span<const double> b, double scale);
using MulAddBlockFunc = void (*)(std::span<double> dst, std::span<const double> a,
                                 std::span<const double> b, std::span<const double> c);
using ReduceFunc = double (*)(std::span<const double> x);
using DotProductFunc = double (*)(std::span<const double> a, std::span<const double> b);
using DitherFunc = std::int64_t (*)(std::span<double> dst, double scale, DitherField& field,
                                    std::int64_t pos);
using RotateDecayFunc = void (*)(std::span<float> re, std::span<float> im,
                                 std::span<const float> cosW, std::span<const float> sinW,
                                 std::span<const float> decay);
using RotateDecayAccumulateFunc = void (*)(std::span<float> dst, std::span<float> re,
                                           std::span<float> im, std::span<const float> cosW,
                                           std::span<const float> sinW,
                                           std::span<const float> decay,
                                           std::span<const float> gain);

// RegisterOperations(): adds the three forms' entries to registry::Global,
// in the order AVX2, SSE2, generic, whatever the processor. Runs once per
// process; later calls (concurrent ones wait) do nothing. Called by the
// module's start-up; runs no vector instruction.
void RegisterOperations();

}  // namespace ravel::vecmath

#endif  // RAVEL_VECMATH_VECMATH_H_
