// File: ravel-fft/testutil/reference.h
//
// Reference transforms and error measures for the FFT library's tests.
//
// Every oracle here computes in long double, independently of the library:
// a naive DFT (n^2 operations, use it up to kNaiveLimit points), a plain
// iterative radix-2 FFT for larger powers of two, and single bins by direct
// sums (to spot-check the radix-2 reference above kNaiveLimit). Conventions
// match the library: forward X_k = sum_j x_j exp(-2 pi i jk/n); the inverse
// uses exp(+2 pi i jk/n) and is scaled by 1/n.
//
// Inputs come from Noise<T>(n, seed): deterministic values in [-1, 1) on
// every platform and compiler. Results are compared with RelativeRMSError
// against a tolerance from RMSTolerance<T>(n, ulps): ulps machine epsilons of
// the element precision times max(1, log2 n).
//
// Example:
//   auto x = testutil::Noise<Complex64>(1024, 7);
//   auto want = testutil::ReferenceTransform<Complex64>(x, /*inverse=*/false);
//   ... run the transform into got ...
//   EXPECT_LE(testutil::RelativeRMSError<Complex64>(got, want),
//             testutil::RMSTolerance<Complex64>(1024));
#ifndef RAVEL_FFT_TESTUTIL_REFERENCE_H_
#define RAVEL_FFT_TESTUTIL_REFERENCE_H_

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::testutil {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// LongComplex: the element type of every reference result.
using LongComplex = std::complex<long double>;

// kNaiveLimit: the largest length for which ReferenceTransform uses the
// naive DFT (n^2 operations); above it powers of two use ReferenceFFT.
inline constexpr std::size_t kNaiveLimit = 4096;

// Widen(x): the elements of x as long-double complex values (exact).
std::vector<LongComplex> Widen(std::span<const Complex64> x);
std::vector<LongComplex> Widen(std::span<const Complex128> x);

// NaiveDFT(x, inverse): the n-point DFT of x by direct sums, any n (n = 0
// gives an empty result); the inverse is scaled by 1/n. The exponents are
// reduced modulo n exactly before the angle is formed.
std::vector<LongComplex> NaiveDFT(std::span<const LongComplex> x, bool inverse);
std::vector<LongComplex> NaiveDFT(std::span<const Complex64> x, bool inverse);
std::vector<LongComplex> NaiveDFT(std::span<const Complex128> x, bool inverse);

// ReferenceFFT(x, inverse): the same transform by an iterative radix-2 FFT in
// long double; n must be a power of two (or 0); a Fault otherwise.
std::vector<LongComplex> ReferenceFFT(std::span<const LongComplex> x, bool inverse);
std::vector<LongComplex> ReferenceFFT(std::span<const Complex64> x, bool inverse);
std::vector<LongComplex> ReferenceFFT(std::span<const Complex128> x, bool inverse);

// ReferenceTransform(x, inverse): NaiveDFT up to kNaiveLimit points (and for
// every length that is not a power of two), ReferenceFFT above.
std::vector<LongComplex> ReferenceTransform(std::span<const LongComplex> x, bool inverse);
std::vector<LongComplex> ReferenceTransform(std::span<const Complex64> x, bool inverse);
std::vector<LongComplex> ReferenceTransform(std::span<const Complex128> x, bool inverse);

// DirectBin(x, k, inverse): bin k of the DFT of x (scaled by 1/n for the
// inverse) by one direct sum; 0 <= k < n.
LongComplex DirectBin(std::span<const LongComplex> x, std::size_t k, bool inverse);
LongComplex DirectBin(std::span<const Complex64> x, std::size_t k, bool inverse);
LongComplex DirectBin(std::span<const Complex128> x, std::size_t k, bool inverse);

// Noise<T>(n, seed): n deterministic pseudo-random elements, real and
// imaginary parts uniform in [-1, 1) (multiples of 2^-23, exact in both
// precisions, so Noise<Complex64> and Noise<Complex128> agree for a seed).
template <Complex T>
std::vector<T> Noise(std::size_t n, std::uint64_t seed);

// TwiddleTable<T>(n): the plain forward table, entry k = exp(-2 pi i k/n),
// computed in long double and rounded to the element precision.
template <Complex T>
std::vector<T> TwiddleTable(std::size_t n);

// RelativeRMSError(got, want): sqrt(sum |got - want|^2 / sum |want|^2) over
// the common length (the two should have the same length); the absolute RMS
// error when want is all zero; infinity when got holds a NaN or an infinity
// or the lengths differ.
long double RelativeRMSError(std::span<const Complex64> got, std::span<const LongComplex> want);
long double RelativeRMSError(std::span<const Complex128> got, std::span<const LongComplex> want);
long double RelativeRMSError(std::span<const LongComplex> got, std::span<const LongComplex> want);

// RMSTolerance<T>(n, ulps): ulps * epsilon(Real<T>) * max(1, log2 n).
template <Complex T>
long double RMSTolerance(std::size_t n, double ulps = 4.0);

// IsPowerOfTwo(n): n > 0 and a power of two.
constexpr bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace ravel::fft::testutil

#endif  // RAVEL_FFT_TESTUTIL_REFERENCE_H_
