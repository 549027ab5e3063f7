// Input permutations of decimation-in-time transforms.
#include <bit>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::math {
namespace {

// DigitCount(n, radix): d with n = radix^d, or -1 when n is no such power.
std::int64_t DigitCount(std::int64_t n, std::int64_t radix) {
  std::int64_t d = 0;
  // The radix must be at least 2, or m would not shrink. For n = 12 and radix 4, m becomes 3,
  // which 4 does not divide, so the result is -1. n = 1 gives 0 digits.
  for (std::int64_t m = n; m > 1; m /= radix) {
    if (m % radix != 0) return -1;
    ++d;
  }
  return d;
}

// ReverseDigits(x, radix, digits): d digits of x from the low end, assembled
// in reverse order.
std::int64_t ReverseDigits(std::int64_t x, std::int64_t radix,
                           std::int64_t digits) {
  const std::int64_t mask = radix - 1;
  const int shift = std::bit_width(static_cast<std::uint64_t>(mask));
  std::int64_t r = 0;
  // For x = 6, radix 4 and two digits, the low digit 2 comes first and then 1, so r is 2 and then
  // 2 * 4 + 1 = 9.
  for (std::int64_t k = 0; k < digits; ++k) {
    r = r * radix + (x & mask);
    x >>= shift;
  }
  return r;
}

}  // namespace

std::vector<std::int64_t> computeDigitReversal(std::int64_t n,
                                               std::int64_t radix) {
  // An empty vector means that no such permutation exists. The radix test must precede DigitCount,
  // which relies on it.
  if (radix < 2 || n <= 0) return {};
  const std::int64_t digits = DigitCount(n, radix);
  if (digits < 0) return {};
  std::vector<std::int64_t> perm(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    perm[static_cast<std::size_t>(i)] = ReverseDigits(i, radix, digits);
  }
  return perm;
}

std::vector<std::int64_t> computeSplitThenDigitReversal(std::int64_t n,
                                                        std::int64_t radix,
                                                        std::int64_t split) {
  if (n <= 0 || radix < 2 || split < 2 || n % split != 0) return {};
  const std::int64_t a = n / split;
  const std::int64_t digits = DigitCount(a, radix);
  // Zero digits are refused as well, unlike in the plain reversal: n = 2 with split 2 leaves a = 1
  // and nothing to reverse.
  if (digits < 1) return {};
  std::vector<std::int64_t> perm(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    // For n = 32, radix 4 and split 2, a is 16; i = 17 lies in block 1 at offset 1, which reverses
    // to 4, so the entry is 1 + 2 * 4 = 9.
    perm[static_cast<std::size_t>(i)] =
        i / a + split * ReverseDigits(i % a, radix, digits);
  }
  return perm;
}

std::vector<std::int64_t> ComputePermutationIndices(std::int64_t n,
                                                    std::int64_t radix) {
  if (n <= 0) return {};
  // 0 and -24 are selector codes rather than radices: the identity and a split by 2 over radix 4.
  switch (radix) {
    case 0: {
      std::vector<std::int64_t> perm(static_cast<std::size_t>(n));
      for (std::int64_t i = 0; i < n; ++i)
        perm[static_cast<std::size_t>(i)] = i;
      return perm;
    }
    case 2: {
      // Only a power of two has a bit-reversal permutation; for other
      // lengths the reversed indices would leave the range [0, n).
      if (!IsPowerOf2(n)) return {};
      // For n = 8 the bit width is 4, so 3 bits are reversed.
      const std::int64_t bits =
          std::bit_width(static_cast<std::uint64_t>(n)) - 1;
      std::vector<std::int64_t> perm(static_cast<std::size_t>(n));
      for (std::int64_t i = 0; i < n; ++i) {
        perm[static_cast<std::size_t>(i)] = ReverseBits(i, bits);
      }
      return perm;
    }
    case 4: {
      if (!IsPowerOf2(n)) return {};
      std::vector<std::int64_t> perm = computeDigitReversal(n, 4);
      // Reached for odd powers of two such as 32 = 2 * 16. n = 2 fails here too and stays empty.
      if (perm.empty()) perm = computeSplitThenDigitReversal(n, 4, 2);
      return perm;
    }
    case -24:
      return computeSplitThenDigitReversal(n, 4, 2);
    default:
      return computeDigitReversal(n, radix);
  }
}

std::vector<std::int64_t> ComputeBitReversalIndices(std::int64_t n) {
  return ComputePermutationIndices(n, 2);
}

std::vector<std::int64_t> ComputeBitReversalIndicesRadix8(std::int64_t n) {
  return ComputePermutationIndices(n, 8);
}

// Non-empty only for n = 2 * 8^d with d at least 1, such as 16 or 128.
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8Then2(std::int64_t n) {
  return computeSplitThenDigitReversal(n, 8, 2);
}

// Non-empty only for n = 4 * 8^d with d at least 1, such as 32 or 256.
std::vector<std::int64_t> ComputeBitReversalIndicesRadix8Then4(std::int64_t n) {
  return computeSplitThenDigitReversal(n, 8, 4);
}

}  // namespace ravel::fft::math
