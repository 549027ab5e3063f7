// File: ravel-fft/internal/kernels/six_step.h
//
// Six-step transform of a length n = m*m with m a power of two (n = 4^k):
// the data is an m-by-m matrix held row by row in dst; three square
// transposes surround two passes of m-point Stockham row transforms and one
// twiddle multiplication, so every row transform works on m contiguous
// elements.
//
// Contract (the codelet shape of fftypes.h): n = src.size(). n = 0: true,
// nothing touched. dst, twiddle or scratch shorter than n: false. n = 1:
// dst[0] = src[0]. n not a perfect square, or its root not a power of two:
// false. Every refusal comes before anything is written. twiddle is the plain
// forward table of at least n entries (the inverse conjugates it). scratch
// (at least n elements) holds the row
// twiddle table (entry i = twiddle[i*m]) in [0, m) and the row transforms'
// scratch in [m, 2m); its contents on return are unspecified. Only dst[0, n)
// is read or written. A dst beginning at src's first element is taken as in
// place (the input is already in the matrix); dst and src overlapping at
// different starts, or scratch overlapping either, are refused.
//
// Each inverse row pass scales by 1/m, so the inverse is scaled by 1/n in
// all. Single precision forms the twiddle product from operands widened to
// double and rounds each part once; the row transforms are stockhamForward /
// stockhamInverse (stockham.h). No fused multiply-add. No state, no
// allocation, no locks.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_SIX_STEP_H_
#define RAVEL_FFT_INTERNAL_KERNELS_SIX_STEP_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// intSqrt(n): the largest m with m*m <= n (0 for n <= 0), starting from the
// truncated double-precision square root and correcting it by whole steps.
std::int64_t intSqrt(std::int64_t n);

// fillRowTwiddle(rowTwiddle, twiddle, stride): rowTwiddle[i] =
// twiddle[i*stride] for every i < rowTwiddle.size(). A twiddle table without
// those entries is a contract violation: base::Fault, nothing written.
template <Complex T>
void fillRowTwiddle(std::span<T> rowTwiddle, std::span<const T> twiddle, std::size_t stride);

extern template void fillRowTwiddle<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                               std::size_t);
extern template void fillRowTwiddle<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                                std::size_t);

// sixStepForward<T>, sixStepInverse<T>: the transform, both precisions.
template <Complex T>
bool sixStepForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                    std::span<T> scratch);
template <Complex T>
bool sixStepInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                    std::span<T> scratch);

extern template bool sixStepForward<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                               std::span<const Complex64>, std::span<Complex64>);
extern template bool sixStepForward<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                                std::span<const Complex128>, std::span<Complex128>);
extern template bool sixStepInverse<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                               std::span<const Complex64>, std::span<Complex64>);
extern template bool sixStepInverse<Complex128>(std::span<Complex128>, std::span<const Complex128>,
                                                std::span<const Complex128>, std::span<Complex128>);

// The four transforms with the codelet signature.
bool ForwardSixStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                             std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool InverseSixStepComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                             std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool ForwardSixStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                              std::span<const Complex128> twiddle, std::span<Complex128> scratch);
bool InverseSixStepComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                              std::span<const Complex128> twiddle, std::span<Complex128> scratch);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_SIX_STEP_H_
