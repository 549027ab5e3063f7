// File: ravel-fft/internal/fft/kernel_select.h
//
// Kernel selection: the forward and inverse transform routine that an
// ordinary plan binds once, at construction, for its element type.
//
// A selected pair is layered. The best instruction-set tier the processor
// offers (AVX-512, AVX2, SSE3 for single precision, SSE2; tiers that execute
// fused multiply-adds need both AVX2 and FMA) is tried first on every call;
// whenever it declines, the portable auto kernel takes over on the same
// spans. The auto kernel picks its algorithm per call from the length and
// the requested strategy: lengths that are not powers of two go to the
// mixed-radix engine when their prime factors are at most 11 (else false);
// powers of two run the routine of the resolved strategy
// (planner::ResolveKernelStrategyWithDefault): DIT, six-step, split-radix,
// four-step, or Stockham for every other code.
//
// Every routine has the codelet contract of fftypes.h. A pair answers false
// only when no layer handles the call: length 0, a length that is neither a
// power of two nor 11-smooth, or spans shorter than the routines need.
//
// The processor flags are read only at selection time (features is passed
// in); per call the layers test the length and resolve the strategy again.
// The routines are immutable function objects (they capture only the
// requested strategy and other routines), reentrant, and allocate nothing
// per call; any number of threads may call one pair at once, each with its
// own dst and scratch.
//
// Example:
//   Kernels<Complex64> k = SelectKernelsWithStrategy<Complex64>(
//       KernelStrategy::kAuto, cpu::DetectFeatures());
//   bool ok = k.Forward(dst, src, twiddle, scratch);
#ifndef RAVEL_FFT_INTERNAL_FFT_KERNEL_SELECT_H_
#define RAVEL_FFT_INTERNAL_FFT_KERNEL_SELECT_H_

#include <concepts>
#include <utility>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::Kernel;
using fftypes::KernelStrategy;

// Kernels<T>: a selected pair for one element type. The plan owns it for its
// whole life.
template <Complex T>
struct Kernels {
  Kernel<T> Forward;
  Kernel<T> Inverse;
};

// selectKernelsComplex64WithStrategy(strategy, features),
// selectKernelsComplex128WithStrategy: the pair of the first tier whose gate
// holds (no later tier is considered), each routine wrapped by fallbackKernel
// over the auto kernel of its direction; the auto pair alone when no tier
// applies:
//   1 AVX-512: HasAVX512, HasAVX2, HasFMA, not ForceGeneric
//   2 AVX2: HasAVX2, HasFMA, not ForceGeneric
//   3 SSE3 (single precision only): HasSSE3, not ForceGeneric
//   4 SSE2: HasSSE2, not ForceGeneric, simdTierServesStrategy(strategy)
Kernels<Complex64> selectKernelsComplex64WithStrategy(KernelStrategy strategy,
                                                      cpu::Features features);
Kernels<Complex128> selectKernelsComplex128WithStrategy(KernelStrategy strategy,
                                                        cpu::Features features);

// SelectKernelsWithStrategy<T>(strategy, features): the selection of T's
// precision. Only the two element types exist (the Complex concept), so a
// routine of the wrong element type cannot reach a pair.
template <Complex T>
Kernels<T> SelectKernelsWithStrategy(KernelStrategy strategy, cpu::Features features) {
  if constexpr (std::same_as<T, Complex64>) {
    return selectKernelsComplex64WithStrategy(strategy, std::move(features));
  } else {
    return selectKernelsComplex128WithStrategy(strategy, std::move(features));
  }
}

// fallbackKernel(primary, fallback): a routine that runs primary and, when
// primary is empty or answers false, answers what fallback answers for the
// same four spans.
template <Complex T>
Kernel<T> fallbackKernel(Kernel<T> primary, Kernel<T> fallback);

extern template Kernel<Complex64> fallbackKernel<Complex64>(Kernel<Complex64>, Kernel<Complex64>);
extern template Kernel<Complex128> fallbackKernel<Complex128>(Kernel<Complex128>,
                                                              Kernel<Complex128>);

// autoKernelComplex64(strategy), autoKernelComplex128: the forward and the
// inverse auto kernel of the precision, each capturing the requested
// strategy.
Kernels<Complex64> autoKernelComplex64(KernelStrategy strategy);
Kernels<Complex128> autoKernelComplex128(KernelStrategy strategy);

// simdTierServesStrategy(strategy): true for auto and DIT, the requests the
// generic SSE2 kernels serve.
constexpr bool simdTierServesStrategy(KernelStrategy strategy) {
  return strategy == KernelStrategy::kAuto || strategy == KernelStrategy::kDIT;
}

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_KERNEL_SELECT_H_
