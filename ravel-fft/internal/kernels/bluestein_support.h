// File: ravel-fft/internal/kernels/bluestein_support.h
//
// The codelet package's pieces of Bluestein's algorithm: an n-point DFT of any
// length computed as a cyclic convolution of length m >= 2n - 1.
//
//   chirp[k]  = exp(-i pi k^2 / n), k = 0 .. n-1        (ComputeChirpSequence)
//   b         = conj(chirp[k]) at k and at m - k for 1 <= k < n, conj(chirp[0])
//               at 0, zero elsewhere                    (BuildBluesteinSequence)
//   filter    = the unscaled m-point forward DFT of b   (ComputeBluesteinFilter)
//   convolve  = forward DFT, point-wise product with the filter, inverse DFT
//               scaled by 1/m                            (BluesteinConvolution)
//
// The convolution routines need a power-of-two m: lengths up to 4096 go to the
// decimation-in-time size dispatcher of the element's precision (the function
// variables ForwardDITComplex64 ... of dit.h), longer ones, and any length the
// dispatcher refuses, to the radix-2 transform with the caller's bit-reversal
// table (or one generated during the load when the table is empty).
//
// twiddles is the plain m-entry forward table exp(-2 pi i k / m) for both
// directions; scratch holds at least m elements.
//
// Contract violations throw base::Fault with a "ravelfft: " text: a chirp
// shorter than n, n < 1, a padded length m < 2n - 1, a filter shorter than
// dst, and a sub-transform that neither routine accepts (m not a power of two,
// or a buffer shorter than m).
//
// Allocation: ComputeChirpSequence, BuildBluesteinSequence and
// ComputeBluesteinFilter allocate their results (plan construction only);
// BluesteinConvolution and the sub-transforms allocate nothing and take no
// lock. No state: concurrent calls with their own dst and scratch are safe.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_BLUESTEIN_SUPPORT_H_
#define RAVEL_FFT_INTERNAL_KERNELS_BLUESTEIN_SUPPORT_H_

#include <cstdint>
#include <span>
#include <vector>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// ComputeChirpSequence<T>(n): n elements, chirp[k] = (cos t, sin t) with
// t = (k*k mod 2n, exact in 64-bit integers, converted to double) * -pi *
// (1.0/n), evaluated left to right in double precision and rounded to the
// element precision. The reduction keeps t within (-2 pi, 0], so the
// chirp's error does not grow with n. Empty for n < 1.
template <Complex T>
std::vector<T> ComputeChirpSequence(std::int64_t n);

// BuildBluesteinSequence<T>(n, m, chirp): the m-element sequence b above.
// Faults unless n >= 1, m >= 2n - 1 and chirp holds at least n values.
template <Complex T>
std::vector<T> BuildBluesteinSequence(std::int64_t n, std::int64_t m, std::span<const T> chirp);

// ComputeBluesteinFilter<T>(n, m, chirp, twiddles, scratch): b transformed in
// place by bluesteinSubForward with no bit-reversal table; not scaled.
template <Complex T>
std::vector<T> ComputeBluesteinFilter(std::int64_t n, std::int64_t m, std::span<const T> chirp,
                                      std::span<const T> twiddles, std::span<T> scratch);

// BluesteinConvolution<T>(dst, x, filter, twiddles, scratch, bitrev): dst =
// the cyclic convolution of x (m = x.size() elements) with the sequence whose
// DFT is filter. dst and x may be the same array. Faults when filter is
// shorter than dst or a sub-transform is refused.
template <Complex T>
void BluesteinConvolution(std::span<T> dst, std::span<const T> x, std::span<const T> filter,
                          std::span<const T> twiddles, std::span<T> scratch,
                          std::span<const std::int64_t> bitrev);

// bluesteinSubForward<T>(dst, src, twiddle, scratch, bitrev): the m-point
// forward DFT of src into dst, m = src.size(); bluesteinSubInverse<T>: the
// inverse scaled by 1/m. Faults when neither the size dispatcher nor the
// radix-2 transform accepts the call.
template <Complex T>
void bluesteinSubForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                         std::span<T> scratch, std::span<const std::int64_t> bitrev);
template <Complex T>
void bluesteinSubInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                         std::span<T> scratch, std::span<const std::int64_t> bitrev);

extern template std::vector<Complex64> ComputeChirpSequence<Complex64>(std::int64_t);
extern template std::vector<Complex128> ComputeChirpSequence<Complex128>(std::int64_t);
extern template std::vector<Complex64> BuildBluesteinSequence<Complex64>(
    std::int64_t, std::int64_t, std::span<const Complex64>);
extern template std::vector<Complex128> BuildBluesteinSequence<Complex128>(
    std::int64_t, std::int64_t, std::span<const Complex128>);
extern template std::vector<Complex64> ComputeBluesteinFilter<Complex64>(
    std::int64_t, std::int64_t, std::span<const Complex64>, std::span<const Complex64>,
    std::span<Complex64>);
extern template std::vector<Complex128> ComputeBluesteinFilter<Complex128>(
    std::int64_t, std::int64_t, std::span<const Complex128>, std::span<const Complex128>,
    std::span<Complex128>);
extern template void BluesteinConvolution<Complex64>(std::span<Complex64>,
                                                     std::span<const Complex64>,
                                                     std::span<const Complex64>,
                                                     std::span<const Complex64>,
                                                     std::span<Complex64>,
                                                     std::span<const std::int64_t>);
extern template void BluesteinConvolution<Complex128>(std::span<Complex128>,
                                                      std::span<const Complex128>,
                                                      std::span<const Complex128>,
                                                      std::span<const Complex128>,
                                                      std::span<Complex128>,
                                                      std::span<const std::int64_t>);
extern template void bluesteinSubForward<Complex64>(std::span<Complex64>,
                                                    std::span<const Complex64>,
                                                    std::span<const Complex64>,
                                                    std::span<Complex64>,
                                                    std::span<const std::int64_t>);
extern template void bluesteinSubForward<Complex128>(std::span<Complex128>,
                                                     std::span<const Complex128>,
                                                     std::span<const Complex128>,
                                                     std::span<Complex128>,
                                                     std::span<const std::int64_t>);
extern template void bluesteinSubInverse<Complex64>(std::span<Complex64>,
                                                    std::span<const Complex64>,
                                                    std::span<const Complex64>,
                                                    std::span<Complex64>,
                                                    std::span<const std::int64_t>);
extern template void bluesteinSubInverse<Complex128>(std::span<Complex128>,
                                                     std::span<const Complex128>,
                                                     std::span<const Complex128>,
                                                     std::span<Complex128>,
                                                     std::span<const std::int64_t>);

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_BLUESTEIN_SUPPORT_H_
