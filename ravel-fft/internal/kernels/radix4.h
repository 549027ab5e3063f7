// File: ravel-fft/internal/kernels/radix4.h
//
// The general radix-4 decimation-in-time transform for lengths that are
// powers of four (1, 4, 16, 64, ...), reading the plan's plain twiddle table.
// The size dispatchers use it for powers of four without a fixed-size codelet
// and fall back to the radix-2 transform (dit.h) when it refuses.
//
// Contract: n = src.size(). n = 0: true, nothing written. dst, twiddle or
// scratch shorter than n: false. n = 1: dst[0] = src[0] in both directions.
// n not a power of four: false. A refusal writes nothing. twiddle holds the
// forward factors exp(-2 pi i k/n) (at least n entries; entries below 3n/4
// are read; the inverse conjugates them). The input is loaded in base-4
// digit-reversed order, computed index by index (no table, no allocation).
// The stages run in dst, or in scratch when dst begins at src's first element;
// only dst[0, n) is written, and the inverse scales exactly those n elements
// by 1/n (1.0/n rounded once to the element precision).
//
// Arithmetic is entirely in the element precision: the single-precision
// forms do not widen their twiddle products. No fused multiply-add.
//
// No state, no allocation, no locks.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_RADIX4_H_
#define RAVEL_FFT_INTERNAL_KERNELS_RADIX4_H_

#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// radix4Transform<T>(dst, src, twiddle, scratch, inverse): the template over
// both precisions.
template <Complex T>
bool radix4Transform(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch, bool inverse);

extern template bool radix4Transform<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                                std::span<const Complex64>, std::span<Complex64>,
                                                bool);
extern template bool radix4Transform<Complex128>(std::span<Complex128>,
                                                 std::span<const Complex128>,
                                                 std::span<const Complex128>,
                                                 std::span<Complex128>, bool);

// radix4Forward<T>, radix4Inverse<T>: radix4Transform with the direction
// fixed.
template <Complex T>
bool radix4Forward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                   std::span<T> scratch) {
  return radix4Transform<T>(dst, src, twiddle, scratch, false);
}
template <Complex T>
bool radix4Inverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                   std::span<T> scratch) {
  return radix4Transform<T>(dst, src, twiddle, scratch, true);
}

// forwardRadix4Complex128, inverseRadix4Complex128: the double-precision
// direction wrappers with the codelet signature.
bool forwardRadix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch);
bool inverseRadix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle, std::span<Complex128> scratch);

// radix4TransformComplex64: the single-precision transform (every operation
// in single precision).
bool radix4TransformComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                              bool inverse);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_RADIX4_H_
