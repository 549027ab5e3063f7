// File: ravel-fft/internal/kernels/radix8_drivers.h
//
// Radix8Driver<T, kKernel, kInverse, kRule>: the SIMD radix-8 ladder
// codelets (forwardRadix8AVX2Complex64 ... inverseRadix8AVX512Complex128 of
// codelets_prepared.h) as one template over the pass kernel they hand the
// whole transform to. A call refuses (false, nothing written) when n fails
// kRule (the size rule with the driver's smallest n raised) or the arrays
// overlap as util::Aliased describes (the pass kernel works in dst or
// scratch while src may still be read), else it passes
// the shared group table of n (even when empty), the rule's limit, the
// direction and the scale (1 forward, 1/n inverse, in the element's
// precision) to kKernel and answers what the kernel answers; the kernel
// checks every length. Kept in a header so that the kernel tests can run a
// driver on another body of the same pass (the emulated AVX-512 copy).
#ifndef RAVEL_FFT_INTERNAL_KERNELS_RADIX8_DRIVERS_H_
#define RAVEL_FFT_INTERNAL_KERNELS_RADIX8_DRIVERS_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/codelets_prepared.h"
#include "ravel-fft/internal/kernels/kernel_util.h"

namespace ravel::fft::kernels {

// Radix8PassKernel<T>: the shape of a radix-8 pass kernel (dst, src,
// twiddle, scratch, groups, limit, inverse, scale).
template <fftypes::Complex T>
using Radix8PassKernel = bool(std::span<T> dst, std::span<const T> src,
                              std::span<const T> twiddle, std::span<T> scratch,
                              std::span<const std::int32_t> groups, std::int64_t limit,
                              bool inverse, fftypes::Real<T> scale);

template <fftypes::Complex T, Radix8PassKernel<T>* kKernel, bool kInverse,
          radix8LimitResult (*kRule)(std::int64_t)>
bool Radix8Driver(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                  std::span<T> scratch) {
  const auto n = static_cast<std::int64_t>(src.size());
  const radix8LimitResult rule = kRule(n);
  if (!rule.ok || util::Aliased<T>(src.size(), dst.data(), src.data(), scratch.data())) {
    return false;
  }
  const fftypes::Real<T> scale =
      kInverse ? util::InverseScale<T>(src.size()) : fftypes::Real<T>(1);
  return kKernel(dst, src, twiddle, scratch, radix8GroupIndices(n), rule.limit, kInverse, scale);
}

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_RADIX8_DRIVERS_H_
