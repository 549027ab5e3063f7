// File: ravel-fft/internal/kernels/dit.h
//
// The general radix-2 decimation-in-time transform for every power-of-two
// length, reading the plan's plain twiddle table; what the faster routines
// fall back to.
//
// Contract (both forms): n = src.size(). n = 0: true, nothing written. dst,
// twiddle or scratch shorter than n: false. n = 1: dst[0] = src[0], also for
// the inverse. n not a power of two: false. A refusal writes nothing. The
// twiddle table holds the forward factors exp(-2 pi i k/n) (at least n
// entries; only those below n/2 are read; the inverse conjugates them). The
// stages run in dst, or in scratch when dst begins at src's first element (in
// place), and only dst[0, n) is written; the inverse scales exactly those n
// elements by 1/n (1.0/n rounded once to the element precision).
//
// The input permutation: the forms with a bitrev table load work[i] =
// src[bitrev[i]] from its first n entries when it holds at least n (callers
// pass the bit-reversal permutation of n; an entry outside [0, n) is a
// contract violation and throws base::Fault). With a shorter or empty table,
// and always in the plain codelet forms, the bit-reversal permutation is
// generated index by index during the load (nothing is allocated).
//
// Products: single precision forms the twiddle product from operands widened
// to double and rounds each part once; sums and differences are single
// precision. Double precision computes in double throughout.
//
// No state, no allocation, no locks: the tables are only read, so one table
// may serve concurrent calls.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_DIT_H_
#define RAVEL_FFT_INTERNAL_KERNELS_DIT_H_

#include <cstdint>
#include <span>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::kernels {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// ditForwardBitrev<T>, ditInverseBitrev<T>: the template over both
// precisions, with the caller's permutation table.
template <Complex T>
bool ditForwardBitrev(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                      std::span<T> scratch, std::span<const std::int64_t> bitrev);
template <Complex T>
bool ditInverseBitrev(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                      std::span<T> scratch, std::span<const std::int64_t> bitrev);

extern template bool ditForwardBitrev<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                                 std::span<const Complex64>, std::span<Complex64>,
                                                 std::span<const std::int64_t>);
extern template bool ditForwardBitrev<Complex128>(std::span<Complex128>,
                                                  std::span<const Complex128>,
                                                  std::span<const Complex128>,
                                                  std::span<Complex128>,
                                                  std::span<const std::int64_t>);
extern template bool ditInverseBitrev<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                                 std::span<const Complex64>, std::span<Complex64>,
                                                 std::span<const std::int64_t>);
extern template bool ditInverseBitrev<Complex128>(std::span<Complex128>,
                                                  std::span<const Complex128>,
                                                  std::span<const Complex128>,
                                                  std::span<Complex128>,
                                                  std::span<const std::int64_t>);

// DITForwardBitrev, DITInverseBitrev: the exported entry points of the
// template, one overload per precision.
bool DITForwardBitrev(std::span<Complex64> dst, std::span<const Complex64> src,
                      std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                      std::span<const std::int64_t> bitrev);
bool DITForwardBitrev(std::span<Complex128> dst, std::span<const Complex128> src,
                      std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                      std::span<const std::int64_t> bitrev);
bool DITInverseBitrev(std::span<Complex64> dst, std::span<const Complex64> src,
                      std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                      std::span<const std::int64_t> bitrev);
bool DITInverseBitrev(std::span<Complex128> dst, std::span<const Complex128> src,
                      std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                      std::span<const std::int64_t> bitrev);

// DITForward: the forward transform without a permutation table.
bool DITForward(std::span<Complex64> dst, std::span<const Complex64> src,
                std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool DITForward(std::span<Complex128> dst, std::span<const Complex128> src,
                std::span<const Complex128> twiddle, std::span<Complex128> scratch);

// ditForwardComplex64/128, ditInverseComplex64/128: the codelet-shaped forms
// (no permutation table).
bool ditForwardComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                         std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool ditInverseComplex64(std::span<Complex64> dst, std::span<const Complex64> src,
                         std::span<const Complex64> twiddle, std::span<Complex64> scratch);
bool ditForwardComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                          std::span<const Complex128> twiddle, std::span<Complex128> scratch);
bool ditInverseComplex128(std::span<Complex128> dst, std::span<const Complex128> src,
                          std::span<const Complex128> twiddle, std::span<Complex128> scratch);

// The decimation-in-time function variables read by the engines at each call:
// the size dispatchers of dit_dispatch.h. Constant-initialised; not
// reassigned at run time.
extern CodeletFunc<Complex64> ForwardDITComplex64;    // forwardDITComplex64
extern CodeletFunc<Complex64> InverseDITComplex64;    // inverseDITComplex64
extern CodeletFunc<Complex128> ForwardDITComplex128;  // forwardDITComplex128
extern CodeletFunc<Complex128> InverseDITComplex128;  // inverseDITComplex128

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_DIT_H_
