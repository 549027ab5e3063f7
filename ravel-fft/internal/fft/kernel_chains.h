// File: ravel-fft/internal/fft/kernel_chains.h
//
// The tier routines of kernel selection for the AVX-512, AVX2 and SSE3
// tiers: which strategies each serves and, per power-of-two length, the
// chain of size-specific SIMD kernels it tries in order before the generic
// kernel of its tier. Kernel selection wraps each routine so that the
// portable auto kernel takes over when it declines.
//
// Every routine has the codelet contract of fftypes.h (n = src.size(); false
// leaves dst and src unchanged) and declines every length that is not a
// power of two. Each resolves the requested strategy for n on every call
// (planner::ResolveKernelStrategyWithDefault):
//   AVX2:   Stockham -> the AVX2 Stockham adapter; DIT -> the chain for n,
//           then the generic AVX2 adapter; anything else -> false.
//   SSE3:   DIT -> the chain for n; then, for every strategy, the generic
//           SSE3 adapter.
//   AVX-512: DIT on a length the AVX2 tier has a chain for, or an explicit
//           Stockham request -> the AVX2 routine alone; other DIT lengths and
//           Stockham resolved from another request -> the AVX-512 adapter,
//           then the AVX2 routine; anything else -> false.
//
// The routines capture only the requested strategy (and, for AVX-512, other
// routines); they hold no mutable state, allocate nothing themselves and may
// run on any thread. Kernel calls go through the table of simd_adapters.h.
#ifndef RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_H_
#define RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fft/kernel_select.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::CodeletFunc;

// avx2SizeSpecificDITComplex64Covers(n): n has an AVX2 chain in single
// precision (8, 16, 32, 64, 128, 256, 512, 2048, 8192).
bool avx2SizeSpecificDITComplex64Covers(std::int64_t n);

// avx2SizeSpecificDITComplex128Covers(n): the same for double precision
// (4, 8, 16, 32, 64, 512).
bool avx2SizeSpecificDITComplex128Covers(std::int64_t n);

// The tier pairs, built by kernel selection with the requested strategy.
Kernels<Complex64> avx512SizeSpecificOrGenericComplex64(KernelStrategy strategy);
Kernels<Complex128> avx512SizeSpecificOrGenericComplex128(KernelStrategy strategy);
Kernels<Complex64> avx2SizeSpecificOrGenericComplex64(KernelStrategy strategy);
Kernels<Complex128> avx2SizeSpecificOrGenericComplex128(KernelStrategy strategy);
Kernels<Complex64> sse3SizeSpecificOrGenericComplex64(KernelStrategy strategy);

// The AVX2 routines with the requested strategy as first argument (the
// pairs above bind it).
bool avx2SizeSpecificOrGenericDITComplex64(KernelStrategy strategy, std::span<Complex64> dst,
                                           std::span<const Complex64> src,
                                           std::span<const Complex64> twiddle,
                                           std::span<Complex64> scratch);
bool avx2SizeSpecificOrGenericDITInverseComplex64(KernelStrategy strategy, std::span<Complex64> dst,
                                                  std::span<const Complex64> src,
                                                  std::span<const Complex64> twiddle,
                                                  std::span<Complex64> scratch);
bool avx2SizeSpecificOrGenericDITComplex128(KernelStrategy strategy, std::span<Complex128> dst,
                                            std::span<const Complex128> src,
                                            std::span<const Complex128> twiddle,
                                            std::span<Complex128> scratch);
bool avx2SizeSpecificOrGenericDITInverseComplex128(KernelStrategy strategy,
                                                   std::span<Complex128> dst,
                                                   std::span<const Complex128> src,
                                                   std::span<const Complex128> twiddle,
                                                   std::span<Complex128> scratch);

// The SSE3 routines, likewise.
bool sse3SizeSpecificOrGenericDITComplex64(KernelStrategy strategy, std::span<Complex64> dst,
                                           std::span<const Complex64> src,
                                           std::span<const Complex64> twiddle,
                                           std::span<Complex64> scratch);
bool sse3SizeSpecificOrGenericDITInverseComplex64(KernelStrategy strategy, std::span<Complex64> dst,
                                                  std::span<const Complex64> src,
                                                  std::span<const Complex64> twiddle,
                                                  std::span<Complex64> scratch);

// sse3TrySizeSpecificForwardComplex64(n, ...), ...Inverse...: true when a
// member of the SSE3 chain for n accepted the call; false at once for a
// length without a chain, or when every member declined.
bool sse3TrySizeSpecificForwardComplex64(std::int64_t n, std::span<Complex64> dst,
                                         std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch);
bool sse3TrySizeSpecificInverseComplex64(std::int64_t n, std::span<Complex64> dst,
                                         std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch);

// avx512FirstKernel(strategy, covers, avx2Routine, avx512Adapter): the
// AVX-512 routine of one direction and precision (see the file comment).
template <Complex T>
Kernel<T> avx512FirstKernel(KernelStrategy strategy, bool (*covers)(std::int64_t),
                            Kernel<T> avx2Routine, CodeletFunc<T> avx512Adapter);

extern template Kernel<Complex64> avx512FirstKernel<Complex64>(KernelStrategy,
                                                               bool (*)(std::int64_t),
                                                               Kernel<Complex64>,
                                                               CodeletFunc<Complex64>);
extern template Kernel<Complex128> avx512FirstKernel<Complex128>(KernelStrategy,
                                                                 bool (*)(std::int64_t),
                                                                 Kernel<Complex128>,
                                                                 CodeletFunc<Complex128>);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_KERNEL_CHAINS_H_
