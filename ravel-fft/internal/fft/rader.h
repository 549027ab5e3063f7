// File: ravel-fft/internal/fft/rader.h
//
// The Rader engine: for a prime length p, the DFT as a cyclic convolution of
// length L = p - 1, reached by reordering the inputs and outputs along the
// powers of a primitive root g of p. With w = exp(-2 pi i / p):
//   X[0]             = sum_j x[j]
//   X[g^i mod p]     = x[0] + sum_q x[g^-q mod p] w^(g^(i-q) mod p),
// the cyclic convolution of a[q] = x[g^-q] with b[r] = w^(g^r), i = 0 .. L-1.
//
// RaderEligible decides when plan construction uses this engine instead of
// Bluestein's (L must be a length the engines transform cheaply);
// ComputeRaderTables builds a plan's tables once. At transform time the
// executor runs the convolution through fft::BluesteinConvolution
// (bluestein.h) without a sub-transform: the radix-2 routines for a
// power-of-two L, the mixed-radix engine otherwise.
//
// Tables are read-only after construction; ComputeRaderTables allocates, the
// eligibility rule does not. Engine refusals while the filters are
// transformed are broken contracts: base::Fault with a "ravelfft: " text.
#ifndef RAVEL_FFT_INTERNAL_FFT_RADER_H_
#define RAVEL_FFT_INTERNAL_FFT_RADER_H_

#include <cstdint>
#include <span>
#include <vector>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::fft {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// RaderEligible(n): n > 6, n - 1 without prime factors above 11,
// raderConvolutionWins(n - 1), and n prime.
bool RaderEligible(std::int64_t n);

// raderConvolutionWins(L), t the largest power of two dividing L: true for a
// power of two; for L with factors 2, 3, 5 only, L >= 96 and t >= 8; else
// (a factor 7 or 11) t >= 4 when L >= 2048, and t >= 16 with L / t <= 33
// below. False for L < 1.
bool raderConvolutionWins(std::int64_t L);

// RaderTables<T>: the Rader members of a plan's tables (L = p - 1 entries
// each).
template <Complex T>
struct RaderTables {
  std::vector<std::int64_t> permIn;   // permIn[0] = 1, permIn[q] = g^(L-q) mod p
  std::vector<std::int64_t> permOut;  // permOut[i] = g^i mod p
  std::vector<T> filter;              // L-point DFT of exp(-2 pi i (g^r mod p) / p)
  std::vector<T> filterInv;           // L-point DFT of the conjugate sequence
  std::vector<T> twiddle;             // the plain L-point forward table
  std::vector<std::int64_t> bitrev;   // bit reversal of L when a power of two
};

// ComputeRaderTables<T>(p, scratch): the tables of the prime p >= 2 (another
// p is a contract violation: base::Fault). g is the smallest primitive root;
// scratch holds at least L elements (work space of the filter transforms).
template <Complex T>
RaderTables<T> ComputeRaderTables(std::int64_t p, std::span<T> scratch);

// raderFilterFFT<T>(buf, twiddle, scratch): the unscaled forward DFT of buf
// in place, L = buf.size(): the radix-2 transform for a power of two, the
// mixed-radix engine otherwise. A refusal throws base::Fault ("ravelfft: DIT
// driver rejected Rader filter FFT size <L> (planner/engine contract
// violation)" or the mixed-radix text of bluestein.h).
template <Complex T>
void raderFilterFFT(std::span<T> buf, std::span<const T> twiddle, std::span<T> scratch);

extern template RaderTables<Complex64> ComputeRaderTables<Complex64>(std::int64_t,
                                                                     std::span<Complex64>);
extern template RaderTables<Complex128> ComputeRaderTables<Complex128>(std::int64_t,
                                                                       std::span<Complex128>);
extern template void raderFilterFFT<Complex64>(std::span<Complex64>, std::span<const Complex64>,
                                               std::span<Complex64>);
extern template void raderFilterFFT<Complex128>(std::span<Complex128>,
                                                std::span<const Complex128>,
                                                std::span<Complex128>);

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_RADER_H_
