// File: ravel-fft/internal/kernels/split_radix.h
//
// Split-radix transform for every power-of-two length: a recursive
// decimation in time that splits each level into the even samples (one
// half) and the samples at 4j+1 and 4j+3 (two quarters), transforms the three
// parts and combines them with two twiddle products per output group. The
// recursion reads the input in place with a growing stride and writes its
// output contiguously in natural order: no bit-reversal pass, no table.
//
// Contract (the codelet shape of fftypes.h): n = src.size(). n = 0: true,
// nothing read or written. dst, twiddle or scratch shorter than n (scratch
// must be long enough even when it is not used), or n not a power of two:
// false, nothing written. Otherwise the transform goes to dst[0, n); nothing
// beyond n is touched. When dst begins at src's first element (the same array,
// or any dst sharing src's start) the recursion writes scratch[0, n) and the
// result is copied into dst; otherwise it writes dst directly and scratch is
// not touched. Any other overlap of dst and src, and scratch overlapping
// either, is refused (false, nothing written).
//
// Twiddles: entry step*j of the table is read as exp(-2 pi i j/n), with
// step = twiddle.size() / n, so the plan's plain n-entry table (step 1) and a
// c*n-entry table of the same form (step c) both work. The inverse conjugates
// each entry as it reads it and scales the n outputs by 1/n, computed as 1
// divided by n in the element precision.
//
// Arithmetic is entirely in the element precision (single precision is not
// widened); a product w*z is (w.re z.re - w.im z.im, w.im z.re + w.re z.im);
// no fused multiply-add. No state, no allocation, no locks; the recursion
// nests at most log2(n) - 1 calls deep.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_SPLIT_RADIX_H_
#define RAVEL_FFT_INTERNAL_KERNELS_SPLIT_RADIX_H_

#include <cstddef>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// splitRadixTransform<T, kInverse>: the entry steps above, both precisions.
template <Complex T, bool kInverse>
bool splitRadixTransform(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                         std::span<T> scratch);

extern template bool splitRadixTransform<Complex64, false>(std::span<Complex64>,
                                                           std::span<const Complex64>,
                                                           std::span<const Complex64>,
                                                           std::span<Complex64>);
extern template bool splitRadixTransform<Complex64, true>(std::span<Complex64>,
                                                          std::span<const Complex64>,
                                                          std::span<const Complex64>,
                                                          std::span<Complex64>);
extern template bool splitRadixTransform<Complex128, false>(std::span<Complex128>,
                                                            std::span<const Complex128>,
                                                            std::span<const Complex128>,
                                                            std::span<Complex128>);
extern template bool splitRadixTransform<Complex128, true>(std::span<Complex128>,
                                                           std::span<const Complex128>,
                                                           std::span<const Complex128>,
                                                           std::span<Complex128>);

// The four transforms with the codelet signature.
bool ForwardSplitRadixComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool InverseSplitRadixComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool ForwardSplitRadixComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);
bool InverseSplitRadixComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch);

// The recursion of one level: dst (length m, a power of two) receives the
// unscaled m-point transform of src[0], src[stride], ..., src[(m-1)*stride],
// reading twiddle[step*k] as exp(-2 pi i k/m) (the inverse conjugates it).
// Nothing is written unless m is a power of two, src holds the m samples and
// twiddle holds every entry the level and its sublevels read
// (3*step*(m/4 - 1) + 1 entries for m >= 8).
void splitRadixForwardRecurseComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::size_t stride, std::size_t step,
                                       std::span<const Complex64> twiddle);
void splitRadixInverseRecurseComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::size_t stride, std::size_t step,
                                       std::span<const Complex64> twiddle);
void splitRadixForwardRecurseComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::size_t stride, std::size_t step,
                                        std::span<const Complex128> twiddle);
void splitRadixInverseRecurseComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::size_t stride, std::size_t step,
                                        std::span<const Complex128> twiddle);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_SPLIT_RADIX_H_
