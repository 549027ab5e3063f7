// File: ravel-fft/internal/math/math.h
//
// Number-theoretic and table-building routines shared by the whole FFT
// library: input permutations for decimation-in-time transforms, power and
// smoothness tests, modular exponentiation, a deterministic primality test,
// primitive roots, the plain forward twiddle table, the plain complex product,
// and matrix transposes.
//
// All are pure functions without state; any thread may call them. The table
// builders allocate their result and are meant for plan and cache creation,
// never for the transform path; the products and transposes allocate nothing.
//
// A permutation is a list of n indices; entry i names the source element that
// goes to position i (callers load dst[i] = src[perm[i]]). An empty list means
// no permutation of that kind exists for n.
//
// Twiddle tables hold the forward factors exp(-2 pi i k / n), computed in
// double precision and rounded to the element precision; inverse routines
// conjugate them as they read them. They are 64-byte aligned.
#ifndef RAVEL_FFT_INTERNAL_MATH_MATH_H_
#define RAVEL_FFT_INTERNAL_MATH_MATH_H_

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/memory/memory.h"

namespace ravel::fft::math {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// ---------------------------------------------------------------------------
// Permutations

// ComputePermutationIndices(n, radix): the input permutation of an n-point
// transform, empty for n <= 0.
//   radix 0:   the identity;
//   radix 2:   bit reversal over log2(n) bits (empty unless n is a power of 2);
//   radix 4:   base-4 digit reversal for a power of four, the radix -24 form
//              for any other power of two, empty otherwise;
//   radix -24: computeSplitThenDigitReversal(n, 4, 2);
//   other:     computeDigitReversal(n, radix) (empty for radix < 2).
std::vector<std::int64_t> ComputePermutationIndices(std::int64_t n,
                                                    std::int64_t radix);

// ComputeBitReversalIndices(n): ComputePermutationIndices(n, 2).
std::vector<std::int64_t> ComputeBitReversalIndices(std::int64_t n);

// ComputeBitReversalIndicesRadix8(n): ComputePermutationIndices(n, 8).
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8(std::int64_t n);
// ComputeBitReversalIndicesRadix8Then2(n): computeSplitThenDigitReversal(n, 8,
// 2).
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8Then2(std::int64_t n);
// ComputeBitReversalIndicesRadix8Then4(n): computeSplitThenDigitReversal(n, 8,
// 4).
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8Then4(std::int64_t n);

// computeDigitReversal(n, radix): for n = radix^d (d >= 0), entry i is i with
// its d base-radix digits reversed; empty when radix < 2 or n is not a power
// of the radix. A digit is taken with the mask radix-1 and a shift by the bit
// length of radix-1 (a true digit reversal for power-of-two radices).
std::vector<std::int64_t> computeDigitReversal(std::int64_t n,
                                               std::int64_t radix);

// computeSplitThenDigitReversal(n, radix, split): with a = n / split, entry
// i = i / a + split * (base-radix digit reversal of i mod a); empty unless
// n > 0, radix > 1, split > 1, split divides n and a = radix^d with d >= 1.
std::vector<std::int64_t> computeSplitThenDigitReversal(std::int64_t n,
                                                        std::int64_t radix,
                                                        std::int64_t split);

// ReverseBits(x, nbits): the low nbits bits of x in reverse order (bit 0
// becomes bit nbits-1); 0 for nbits <= 0.
constexpr std::int64_t ReverseBits(std::int64_t x, std::int64_t nbits) {
  if (nbits <= 0) return 0;
  // After 128 rounds every further round shifts in zeros only.
  const std::int64_t rounds = nbits < 128 ? nbits : 128;
  std::uint64_t in = static_cast<std::uint64_t>(x);
  std::uint64_t out = 0;
  for (std::int64_t i = 0; i < rounds; ++i) {
    out = (out << 1) | (in & 1u);
    in >>= 1;
  }
  return static_cast<std::int64_t>(out);
}

// ---------------------------------------------------------------------------
// Powers, smoothness, primes

// IsPowerOf2(n): n > 0 with one bit set.
constexpr bool IsPowerOf2(std::int64_t n) {
  return n > 0 && (n & (n - 1)) == 0;
}

// IsPowerOf4(n): 1, 4, 16, 64, ... (a power of two whose bit index is even).
constexpr bool IsPowerOf4(std::int64_t n) {
  return IsPowerOf2(n) &&
         std::countr_zero(static_cast<std::uint64_t>(n)) % 2 == 0;
}

// IsMixedRadixSmooth(n): n > 0 without prime factors other than 2, 3, 5, 7
// and 11.
bool IsMixedRadixSmooth(std::int64_t n);

// PowMod(base, exponent, modulus): base^exponent mod modulus, every product
// formed in 128 bits. Modulus 1 gives 0; modulus 0 is a contract violation
// and throws base::Fault ("ravelfft: PowMod modulus is 0").
std::uint64_t PowMod(std::uint64_t base, std::uint64_t exponent,
                     std::uint64_t modulus);

// IsPrime(n): deterministic Miller-Rabin, exact for every 64-bit n; false
// below 2.
bool IsPrime(std::int64_t n);

// PrimitiveRoot(p): the smallest primitive root of the prime p; 2 for p <= 2.
// Meant for primes; for other p it returns the smallest g >= 2 with
// g^((p-1)/q) mod p != 1 for every prime q dividing p-1 (it always ends).
std::int64_t PrimitiveRoot(std::int64_t p);

// ---------------------------------------------------------------------------
// Twiddle factors and products

// ComputeTwiddleFactors<T>(n): n entries, entry k = cos(theta) + i sin(theta)
// with theta = (k * -6.283185307179586) / n in double precision (then rounded
// to float for Complex64). Empty for n < 1. Entry 0 is exactly 1.
template <Complex T>
memory::AlignedBuffer<T> ComputeTwiddleFactors(std::int64_t n);

extern template memory::AlignedBuffer<Complex64>
ComputeTwiddleFactors<Complex64>(std::int64_t n);
extern template memory::AlignedBuffer<Complex128>
ComputeTwiddleFactors<Complex128>(std::int64_t n);

// ComputeTwiddleFactorsComplex64(n), ComputeTwiddleFactorsComplex128(n): the
// two instances by name.
memory::AlignedBuffer<Complex64> ComputeTwiddleFactorsComplex64(std::int64_t n);
memory::AlignedBuffer<Complex128> ComputeTwiddleFactorsComplex128(
    std::int64_t n);

// MulComplex64(a, b): (ar*br - ai*bi) + i(ar*bi + ai*br), every product and
// sum rounded to single precision (no widening, no fused multiply-add).
inline Complex64 MulComplex64(Complex64 a, Complex64 b) {
  return fftypes::Mul(a, b);
}

// MulComplex128(a, b): the same product in double precision.
inline Complex128 MulComplex128(Complex128 a, Complex128 b) {
  return fftypes::Mul(a, b);
}

// ---------------------------------------------------------------------------
// Transposes (row-major: element (r, c) of a matrix with m columns is at
// r*m + c). Both throw base::Fault when a span is too short for the matrix.

// TransposeSquare(data, n): transposes the n-by-n matrix in data in place;
// n <= 1 does nothing. Tiles of 8 when n > 32, else one tile.
template <Complex T>
void TransposeSquare(std::span<T> data, std::int64_t n);

// TransposeRect(dst, src, rows, cols): writes the cols-by-rows transpose of
// the rows-by-cols matrix src into dst (dst[j*rows + i] = src[i*cols + j]).
// rows or cols <= 0 does nothing; rows or cols = 1 is a copy (skipped when dst
// and src are the same storage). Otherwise dst and src must not overlap
// (a Fault when they do). Tiles of 8 when rows*cols > 1024, else one tile.
template <Complex T>
void TransposeRect(std::span<T> dst, std::span<const T> src, std::int64_t rows,
                   std::int64_t cols);

// transposeSquareBlocked, transposeRectBlocked: the tiled loops with an
// explicit block size (below 1 counts as 1), with the same checks.
template <Complex T>
void transposeSquareBlocked(std::span<T> data, std::int64_t n,
                            std::int64_t block);
template <Complex T>
void transposeRectBlocked(std::span<T> dst, std::span<const T> src,
                          std::int64_t rows, std::int64_t cols,
                          std::int64_t block);

extern template void TransposeSquare<Complex64>(std::span<Complex64>,
                                                std::int64_t);
extern template void TransposeRect<Complex64>(std::span<Complex64>,
                                              std::span<const Complex64>,
                                              std::int64_t, std::int64_t);
extern template void transposeSquareBlocked<Complex64>(std::span<Complex64>,
                                                       std::int64_t,
                                                       std::int64_t);
extern template void transposeRectBlocked<Complex64>(std::span<Complex64>,
                                                     std::span<const Complex64>,
                                                     std::int64_t, std::int64_t,
                                                     std::int64_t);
extern template void TransposeSquare<Complex128>(std::span<Complex128>,
                                                 std::int64_t);
extern template void TransposeRect<Complex128>(std::span<Complex128>,
                                               std::span<const Complex128>,
                                               std::int64_t, std::int64_t);
extern template void transposeSquareBlocked<Complex128>(std::span<Complex128>,
                                                        std::int64_t,
                                                        std::int64_t);
extern template void transposeRectBlocked<Complex128>(
    std::span<Complex128>, std::span<const Complex128>, std::int64_t,
    std::int64_t, std::int64_t);

}  // namespace ravel::fft::math

#endif  // RAVEL_FFT_INTERNAL_MATH_MATH_H_
