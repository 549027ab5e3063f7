// File: ravel-fft/internal/kernels/stockham.h
//
// Radix-2 Stockham autosort transform: the portable transform for every
// power-of-two length. No bit-reversal permutation is needed; each stage is a
// decimation-in-frequency radix-2 step that writes its sums and twiddled
// differences so that the last stage leaves the result in natural order. The
// stages alternate between dst and scratch.
//
// All routines have the codelet contract (fftypes.h): n = src.size(); twiddle
// is the plain forward table of at least n entries (only entries below n/2 are
// read; the inverse conjugates them); scratch holds at least n elements; the
// result is dst[0, n) and nothing beyond n
// is written. n = 0: true, nothing touched. dst, twiddle or scratch shorter
// than n: false. n = 1: copy, also for the inverse. n not a power of two:
// false. A refusal writes nothing. dst and src may be the same array (in
// place: the first stage then writes scratch); any other overlap of dst and
// src, and scratch overlapping either, is refused. The inverse is scaled by 1/n (1.0/n rounded once to the element
// precision, both parts scaled separately).
//
// Products: stockhamForward and stockhamInverse form the single-precision
// twiddle product from the operands widened to double and round each part
// once; stockhamInverseComplex64 multiplies in single precision. No fused
// multiply-add anywhere.
//
// No state, no allocation, no locks: calls on disjoint buffers may run on any
// threads.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_STOCKHAM_H_
#define RAVEL_FFT_INTERNAL_KERNELS_STOCKHAM_H_

#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// stockhamForward<T>: the forward transform, both precisions (single
// precision with widened products). Used directly as a row transform.
template <Complex T>
bool stockhamForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch);

// stockhamInverse<T>: the inverse transform, scaled by 1/n (single precision
// with widened products).
template <Complex T>
bool stockhamInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch);

extern template bool stockhamForward<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                                std::span<const Complex64>, std::span<Complex64>);
extern template bool stockhamForward<Complex128>(std::span<Complex128>,
                                                 std::span<const Complex128>,
                                                 std::span<const Complex128>,
                                                 std::span<Complex128>);
extern template bool stockhamInverse<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                                std::span<const Complex64>, std::span<Complex64>);
extern template bool stockhamInverse<Complex128>(std::span<Complex128>,
                                                 std::span<const Complex128>,
                                                 std::span<const Complex128>,
                                                 std::span<Complex128>);

// stockhamInverseComplex64: the single-precision inverse with every product
// step rounded to single precision (no widening).
bool stockhamInverseComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch);

// stockhamInverseComplex128: the double-precision inverse.
bool stockhamInverseComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch);

// The four routines behind the function variables below.
bool forwardStockhamComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool inverseStockhamComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool forwardStockhamComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch);
bool inverseStockhamComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch);

// Function variables read by the engines at each call. They are constant-
// initialised (usable before and during start-up) and not reassigned.
extern CodeletFunc<Complex64> ForwardStockhamComplex64;    // forwardStockhamComplex64
extern CodeletFunc<Complex64> InverseStockhamComplex64;    // inverseStockhamComplex64
extern CodeletFunc<Complex128> ForwardStockhamComplex128;  // forwardStockhamComplex128
extern CodeletFunc<Complex128> InverseStockhamComplex128;  // inverseStockhamComplex128

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_STOCKHAM_H_
