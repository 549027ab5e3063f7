// File: ravel-fft/internal/kernels/dit_dispatch.h
//
// The decimation-in-time size dispatchers: one routine per precision and
// direction that picks a fixed-size codelet by n = src.size(), with the
// general transforms behind it. The engines reach them through the function
// variables ForwardDITComplex64 ... InverseDITComplex128 (dit.h), the
// Bluestein sub-transforms directly.
//
//   n       codelet tried first            when it refuses
//   8       8-point radix-8                false
//   16      16-point radix-4               false
//   32      32-point radix-2               false
//   64      64-point radix-4               false
//   128     128-point radix-2              false
//   256     256-point radix-2              false
//   512     512-point radix-2              false
//   1024    1024-point 32x32               the 1024-point radix-4 codelet
//   2048    2048-point radix-4-then-2      false
//   4096    4096-point six-step            the 4096-point radix-4 codelet
//   65536   65536-point radix-4            false
//   other powers of four (1, 4, 16384, ...): the general radix-4 transform,
//           then the general radix-2 transform if it refuses;
//   anything else (0, 2, 8192, 32768, non-powers of two): the general radix-2
//           transform (true for 0, false for non-powers of two).
//
// For a listed size the codelet's answer is final (a refusal means a short
// array, which every other routine would refuse too). The dispatchers check
// nothing themselves and never scale: every inverse callee scales by 1/n.
// No state, no allocation, no locks.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_DIT_DISPATCH_H_
#define RAVEL_FFT_INTERNAL_KERNELS_DIT_DISPATCH_H_

#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

bool forwardDITComplex64(std::span<fftypes::Complex64> dst,
                         std::span<const fftypes::Complex64> src,
                         std::span<const fftypes::Complex64> twiddle,
                         std::span<fftypes::Complex64> scratch);
bool inverseDITComplex64(std::span<fftypes::Complex64> dst,
                         std::span<const fftypes::Complex64> src,
                         std::span<const fftypes::Complex64> twiddle,
                         std::span<fftypes::Complex64> scratch);
bool forwardDITComplex128(std::span<fftypes::Complex128> dst,
                          std::span<const fftypes::Complex128> src,
                          std::span<const fftypes::Complex128> twiddle,
                          std::span<fftypes::Complex128> scratch);
bool inverseDITComplex128(std::span<fftypes::Complex128> dst,
                          std::span<const fftypes::Complex128> src,
                          std::span<const fftypes::Complex128> twiddle,
                          std::span<fftypes::Complex128> scratch);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_DIT_DISPATCH_H_
