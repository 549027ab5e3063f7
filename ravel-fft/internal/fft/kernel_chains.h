// File: ravel-fft/internal/fft/kernel_chains.h
//
// The tier routines of kernel selection for the AVX-512, AVX2 and SSE3
// tiers: which strategies each serves and, per power-of-two length, the
// chain of size-specific SIMD kernels it tries in order before the generic
// kernel of its tier. Kernel selection appends the portable auto kernel
// after them, which takes over when they all decline.
//
// The tiers are binders: for a routine bound to one length (bound_kernel.h)
// each appends the kernels its routine would call for that length and the
// requested strategy, resolving the strategy
// (planner::ResolveKernelStrategyWithDefault) and the chain once, when the
// routine is bound. Nothing is bound for a length that is not a power of
// two.
//   AVX2:   Stockham -> the AVX2 Stockham adapter; DIT -> the chain for n,
//           then the generic AVX2 adapter; anything else -> nothing.
//   SSE3:   DIT -> the chain for n; then, for every strategy, the generic
//           SSE3 adapter.
//   AVX-512: DIT on a length the AVX2 tier has a chain for, or an explicit
//           Stockham request -> the AVX2 routine alone; other DIT lengths and
//           Stockham resolved from another request -> the AVX-512 adapter,
//           then the AVX2 routine; anything else -> nothing.
//
// Kernels are taken from the table of simd_adapters.h when binding. Binding
// may run on any thread.
#ifndef RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_H_
#define RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_H_

#include <cstdint>

#include "ravel-fft/internal/fft/bound_kernel.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::KernelStrategy;

// avx2SizeSpecificDITComplex64Covers(n): n has an AVX2 chain in single
// precision (8, 16, 32, 64, 128, 256, 512, 2048, 8192).
bool avx2SizeSpecificDITComplex64Covers(std::int64_t n);

// avx2SizeSpecificDITComplex128Covers(n): the same for double precision
// (4, 8, 16, 32, 64, 512).
bool avx2SizeSpecificDITComplex128Covers(std::int64_t n);

// avx2SizeSpecificOrGeneric<T>(k, strategy, inverse): appends the AVX2 tier
// routine of one direction for k.Len().
template <Complex T>
void avx2SizeSpecificOrGeneric(BoundKernel<T>& k, KernelStrategy strategy, bool inverse);

// avx512SizeSpecificOrGeneric<T>(k, strategy, inverse): the AVX-512 tier
// routine (which ends in the AVX2 routine).
template <Complex T>
void avx512SizeSpecificOrGeneric(BoundKernel<T>& k, KernelStrategy strategy, bool inverse);

// sse3SizeSpecificOrGenericComplex64(k, strategy, inverse): the SSE3 tier
// routine (single precision only).
void sse3SizeSpecificOrGenericComplex64(BoundKernel<Complex64>& k, KernelStrategy strategy,
                                        bool inverse);

extern template void avx2SizeSpecificOrGeneric<Complex64>(BoundKernel<Complex64>&, KernelStrategy,
                                                          bool);
extern template void avx2SizeSpecificOrGeneric<Complex128>(BoundKernel<Complex128>&, KernelStrategy,
                                                           bool);
extern template void avx512SizeSpecificOrGeneric<Complex64>(BoundKernel<Complex64>&, KernelStrategy,
                                                            bool);
extern template void avx512SizeSpecificOrGeneric<Complex128>(BoundKernel<Complex128>&,
                                                             KernelStrategy, bool);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_H_
