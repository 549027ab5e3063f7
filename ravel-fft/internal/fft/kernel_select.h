// File: ravel-fft/internal/fft/kernel_select.h
//
// Kernel selection: the forward and inverse transform routine that an
// ordinary plan binds once, at construction, for its element type and
// length.
//
// A selected routine is layered. The best instruction-set tier the
// processor offers (AVX-512, AVX2, SSE3 for single precision, SSE2; tiers
// that execute fused multiply-adds need both AVX2 and FMA) is tried first;
// whenever it declines, the portable auto kernel takes over on the same
// spans. The auto kernel's algorithm follows from the length and the
// requested strategy: lengths that are not powers of two go to the
// mixed-radix engine when their prime factors are at most 11 (else
// nothing); powers of two run the routine of the resolved strategy
// (planner::ResolveKernelStrategyWithDefault): DIT, six-step, split-radix,
// four-step, or Stockham for every other code.
//
// BindKernelsWithStrategy resolves all of that once for one length: the
// processor flags, the strategy, the tier's chain for the length, the
// kernel table entries, the bit-reversal table and the portable routine
// (the codelet package's DIT and Stockham variables are read then). Each
// call of the bound routine runs the resulting kernels in order until one
// accepts (bound_kernel.h), so a call decides nothing but what the spans
// decide. SelectKernelsWithStrategy gives the same selection for callers
// that do not know the length in advance (the measuring planner): its
// routines bind for the length of each call.
//
// Every routine has the codelet contract of fftypes.h. A bound pair answers
// false only when no layer handles the call: length 0, a length that is
// neither a power of two nor 11-smooth, spans shorter than the routines
// need, or a src of another length than the bound one. The routines hold no
// mutable state and allocate nothing per call (the per-call forms may build
// a length's bit-reversal table on its first request); any number of
// threads may call one pair at once, each with its own dst and scratch.
//
// Example:
//   BoundKernels<Complex64> k = BindKernelsWithStrategy<Complex64>(
//       1024, KernelStrategy::kAuto, cpu::DetectFeatures());
//   bool ok = k.Forward(dst, src, twiddle, scratch);
#ifndef RAVEL_FFT_INTERNAL_FFT_KERNEL_SELECT_H_
#define RAVEL_FFT_INTERNAL_FFT_KERNEL_SELECT_H_

#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/bound_kernel.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::Kernel;
using fftypes::KernelStrategy;

// Kernels<T>: a selected pair for one element type, for any length.
template <Complex T>
struct Kernels {
  Kernel<T> Forward;
  Kernel<T> Inverse;
};

// BindKernelsWithStrategy<T>(n, strategy, features): the pair of the first
// tier whose gate holds (no later tier is considered), followed by the auto
// kernel of its direction, bound for length n; the auto kernel alone when
// no tier applies:
//   1 AVX-512: HasAVX512, HasAVX2, HasFMA, not ForceGeneric
//   2 AVX2: HasAVX2, HasFMA, not ForceGeneric
//   3 SSE3 (single precision only): HasSSE3, not ForceGeneric
//   4 SSE2: HasSSE2, not ForceGeneric, simdTierServesStrategy(strategy)
//     (the double-precision SSE2 kernels answer false for every call, so
//     that tier binds nothing before the auto kernel)
// Kernels are taken from the table of simd_adapters.h now: install test
// fakes before binding. A mixed-radix length binds the engine's program of
// the length (mixed_radix.h), resolved now: its transforms look nothing up;
// the bound routine's ScratchLen says how much scratch they need to borrow
// nothing.
template <Complex T>
BoundKernels<T> BindKernelsWithStrategy(std::int64_t n, KernelStrategy strategy,
                                        const cpu::Features& features);

extern template BoundKernels<Complex64> BindKernelsWithStrategy<Complex64>(std::int64_t,
                                                                           KernelStrategy,
                                                                           const cpu::Features&);
extern template BoundKernels<Complex128> BindKernelsWithStrategy<Complex128>(std::int64_t,
                                                                             KernelStrategy,
                                                                             const cpu::Features&);

// SelectKernelsWithStrategy<T>(strategy, features): the same selection for
// any length: each call binds for the length of its src and runs the bound
// routine. selectKernelsComplex64WithStrategy and
// selectKernelsComplex128WithStrategy are its two precisions.
Kernels<Complex64> selectKernelsComplex64WithStrategy(KernelStrategy strategy,
                                                      cpu::Features features);
Kernels<Complex128> selectKernelsComplex128WithStrategy(KernelStrategy strategy,
                                                        cpu::Features features);

template <Complex T>
Kernels<T> SelectKernelsWithStrategy(KernelStrategy strategy, cpu::Features features) {
  if constexpr (std::same_as<T, Complex64>) {
    return selectKernelsComplex64WithStrategy(strategy, std::move(features));
  } else {
    return selectKernelsComplex128WithStrategy(strategy, std::move(features));
  }
}

template <Complex T>
class mixedRadixProgram;

// autoKernel<T>(k, strategy, inverse, program): appends the auto kernel's
// routine for k.Len() (nothing for a length no routine serves). For a
// mixed-radix length that is program's transform when a program of the
// length is given (what BindKernelsWithStrategy gives), else the engine's
// entry point, which resolves its tables per call.
template <Complex T>
void autoKernel(BoundKernel<T>& k, KernelStrategy strategy, bool inverse,
                const std::shared_ptr<const mixedRadixProgram<T>>& program);

extern template void autoKernel<Complex64>(
    BoundKernel<Complex64>&, KernelStrategy, bool,
    const std::shared_ptr<const mixedRadixProgram<Complex64>>&);
extern template void autoKernel<Complex128>(
    BoundKernel<Complex128>&, KernelStrategy, bool,
    const std::shared_ptr<const mixedRadixProgram<Complex128>>&);

// autoKernelComplex64(strategy), autoKernelComplex128: the forward and the
// inverse auto kernel of the precision for any length (bound per call).
Kernels<Complex64> autoKernelComplex64(KernelStrategy strategy);
Kernels<Complex128> autoKernelComplex128(KernelStrategy strategy);

// simdTierServesStrategy(strategy): true for auto and DIT, the requests the
// generic SSE2 kernels serve.
constexpr bool simdTierServesStrategy(KernelStrategy strategy) {
  return strategy == KernelStrategy::kAuto || strategy == KernelStrategy::kDIT;
}

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_KERNEL_SELECT_H_
