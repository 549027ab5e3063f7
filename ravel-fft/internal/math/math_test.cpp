/*
 * Checks the permutation, power, modular, prime, primitive-root, twiddle and complex-product
 * functions by comparing them with slow references, hand-listed values and edge cases. The
 * reference permutations are built in layers: digits are split off, reassembled in reverse, and
 * then applied to each index, either over the whole length or inside each block of a split length.
 * Tests over many lengths or primes compare results with these references, while single assertions
 * pin down refusals, zero and negative arguments, and 64-bit limits. The tests share no mutable
 * state and can run in any order.
 */
#include "ravel-fft/internal/math/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/fault.h"

namespace ravel::fft::math {
namespace {

using Perm = std::vector<std::int64_t>;

// ---------------------------------------------------------------------------
// Oracles written from the definitions, independent of the code under test.

// Digits(x, base, count): the base-`base` digits of x, least significant first.
std::vector<std::int64_t> Digits(std::int64_t x, std::int64_t base, int count) {
  std::vector<std::int64_t> d;
  // Runs exactly count times, so high zero digits are kept: Digits(1, 2, 3) is {1, 0, 0}. Without
  // them the reversal would come out too small.
  for (int k = 0; k < count; ++k) {
    d.push_back(x % base);
    x /= base;
  }
  return d;
}

// Reversed(x, base, count): x with its `count` base-`base` digits reversed.
std::int64_t Reversed(std::int64_t x, std::int64_t base, int count) {
  std::vector<std::int64_t> d = Digits(x, base, count);
  std::int64_t r = 0;
  // Reversed(6, 2, 3) sees the digits 0, 1, 1, so r goes 0, 1, 3.
  for (std::int64_t digit : d)
    r = r * base + digit;  // first digit ends highest
  return r;
}

// Counts divisions until n drops to 1 or below. The result is a true logarithm only when n is a
// power of base: LogOf(16, 4) is 2, but LogOf(8, 4) runs 8, 2, 0 and also gives 2. Callers must
// therefore pass exact powers.
int LogOf(std::int64_t n, std::int64_t base) {
  int k = 0;
  while (n > 1) {
    n /= base;
    ++k;
  }
  return k;
}

// Entry i is i with all its digits reversed. n must be a power of base, or k would not match the
// digits of n - 1.
Perm DigitReversalOracle(std::int64_t n, std::int64_t base) {
  Perm p;
  const int k = LogOf(n, base);
  for (std::int64_t i = 0; i < n; ++i) p.push_back(Reversed(i, base, k));
  return p;
}

// Expects n = split * a with a a power of base. The output consists of split blocks of length a,
// and block i / a gathers the inputs with that remainder modulo split, in digit-reversed order.
// For n = 8, base 4, split 2 and i = 5, a is 4 and the entry is 1 + 2 * 1 = 3.
Perm SplitOracle(std::int64_t n, std::int64_t base, std::int64_t split) {
  Perm p;
  const std::int64_t a = n / split;
  const int k = LogOf(a, base);
  for (std::int64_t i = 0; i < n; ++i) {
    p.push_back(i / a + split * Reversed(i % a, base, k));
  }
  return p;
}

// After sorting, entry i must be i, which rules out duplicates, gaps and values outside the range
// at once. An empty vector passes, so emptiness has to be checked separately.
bool IsPermutation(const Perm& p) {
  Perm sorted = p;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] != static_cast<std::int64_t>(i)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Permutations

TEST(PermutationTest, ListedCases) {
  EXPECT_EQ(ComputePermutationIndices(8, 2), (Perm{0, 4, 2, 6, 1, 5, 3, 7}));
  EXPECT_EQ(ComputePermutationIndices(16, 4),
            (Perm{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
  // 32 = 2 * 4^2 is no power of four, so radix 4 has to fall back to the same split form that -24
  // asks for directly.
  EXPECT_EQ(ComputePermutationIndices(32, 4),
            ComputePermutationIndices(32, -24));
  // With a = 16, index 1 has the two radix-4 digits 01, which reverse to 4, and the split doubles
  // that to 8. Index 16 opens the second block and maps to 1.
  EXPECT_EQ(ComputePermutationIndices(32, 4)[1], 8);
  EXPECT_EQ(ComputePermutationIndices(32, 4)[16], 1);
  EXPECT_EQ(ComputePermutationIndices(1, 2), (Perm{0}));
  EXPECT_EQ(ComputeBitReversalIndices(8), ComputePermutationIndices(8, 2));

  // Three radix-4 digits: index 1 becomes 16, and index 4, whose middle digit is 1, stays 4.
  const Perm p64r4 = ComputePermutationIndices(64, 4);
  EXPECT_EQ(Perm(p64r4.begin(), p64r4.begin() + 9),
            (Perm{0, 16, 32, 48, 4, 20, 36, 52, 8}));
  // 512 = 2 * 4^4, so index 1 reverses to 64 within a block of 256 and is doubled to 128.
  const Perm p512 = ComputePermutationIndices(512, -24);
  EXPECT_EQ(Perm(p512.begin(), p512.begin() + 8),
            (Perm{0, 128, 256, 384, 32, 160, 288, 416}));
  EXPECT_EQ(p512[256], 1);
  // 8192 = 2 * 4^6, so the second block begins at 4096.
  const Perm p8192 = ComputePermutationIndices(8192, -24);
  EXPECT_EQ(Perm(p8192.begin(), p8192.begin() + 8),
            (Perm{0, 2048, 4096, 6144, 512, 2560, 4608, 6656}));
  EXPECT_EQ(p8192[4096], 1);
  // With three octal digits, reversal only swaps the lowest and the highest, which the closed
  // formula below writes out.
  const Perm p512r8 = ComputePermutationIndices(512, 8);
  for (std::int64_t p = 0; p < 512; ++p) {
    ASSERT_EQ(p512r8[static_cast<std::size_t>(p)],
              64 * (p % 8) + 8 * (p / 8 % 8) + p / 64);
  }
}

TEST(PermutationTest, EmptyWhereNoneExists) {
  // Each pair fails for its own reason: a length that is zero or negative, a radix below 2 with no
  // special meaning, a length that is no power of the radix, or a split that leaves no valid
  // block. For example, 16 with -24 leaves 8, which is no power of four, and 1 with -24 cannot be
  // halved.
  for (auto [n, radix] :
       std::vector<std::pair<std::int64_t, std::int64_t>>{{8, 1},
                                                          {0, 2},
                                                          {-4, 0},
                                                          {0, 0},
                                                          {12, 4},
                                                          {6, 4},
                                                          {12, 2},
                                                          {3, 2},
                                                          {32, 8},
                                                          {16, -1},
                                                          {16, -7},
                                                          {9, 8},
                                                          {2, -24},
                                                          {16, -24},
                                                          {1, -24},
                                                          {2, 4},
                                                          {24, -24},
                                                          {48, 16},
                                                          {0, -24}}) {
    EXPECT_TRUE(ComputePermutationIndices(n, radix).empty())
        << "n=" << n << " radix=" << radix;
  }
  // Dividing by radix 1 never shrinks a number, so this must be refused before digits are counted.
  EXPECT_TRUE(computeDigitReversal(8, 1).empty());
  // The next three calls fail on the radix, on a split below 2, and on 18 not being divisible by
  // 4.
  EXPECT_TRUE(computeSplitThenDigitReversal(16, 4, 1).empty());
  EXPECT_TRUE(computeSplitThenDigitReversal(16, 1, 2).empty());
  EXPECT_TRUE(computeSplitThenDigitReversal(18, 4, 4).empty());
  EXPECT_TRUE(computeSplitThenDigitReversal(2, 8, 2).empty());  // a = 1
  // 32 / 2 = 16 is no power of eight; 32 = 4 * 8 belongs to the 8-then-4 form.
  EXPECT_TRUE(ComputeBitReversalIndicesRadix8Then2(32).empty());
}

TEST(PermutationTest, TrivialLengths) {
  // Length 1 is radix^0, so there are no digits to reverse and the only entry is 0.
  EXPECT_EQ(ComputePermutationIndices(1, 4), (Perm{0}));
  EXPECT_EQ(ComputePermutationIndices(1, 8), (Perm{0}));
  EXPECT_EQ(ComputePermutationIndices(2, 2), (Perm{0, 1}));
  // One radix-4 digit per block reverses to itself, so this is simply the even indices followed by
  // the odd ones.
  EXPECT_EQ(ComputePermutationIndices(8, -24), (Perm{0, 2, 4, 6, 1, 3, 5, 7}));
  // Radix 0 selects the identity, which exists for every positive length, not just for powers.
  EXPECT_EQ(ComputePermutationIndices(5, 0), (Perm{0, 1, 2, 3, 4}));
}

TEST(PermutationTest, AgreeWithTheDefinitions) {
  // Covers the lengths 1 to 16384. The remainders of k modulo 2 and 3 decide which forms exist for
  // a length.
  for (int k = 0; k <= 14; ++k) {
    const std::int64_t n = std::int64_t{1} << k;
    SCOPED_TRACE(n);
    const Perm r2 = ComputePermutationIndices(n, 2);
    EXPECT_EQ(r2, DigitReversalOracle(n, 2));
    EXPECT_TRUE(IsPermutation(r2));
    const Perm r4 = ComputePermutationIndices(n, 4);
    if (k == 1) {
      EXPECT_TRUE(r4.empty());  // 2 = 2 * 4^0 has no radix-4 digit
    } else {
      EXPECT_EQ(r4,
                k % 2 == 0 ? DigitReversalOracle(n, 4) : SplitOracle(n, 4, 2));
      EXPECT_TRUE(IsPermutation(r4));
    }
    // k = 1 is left out because halving 2 leaves blocks of length 1, which the split form refuses.
    if (k >= 3 && k % 2 == 1) {
      EXPECT_EQ(ComputePermutationIndices(n, -24), SplitOracle(n, 4, 2));
    }
    if (k % 2 == 0) {
      // n/2 of a power of four is no power of four: no split form.
      EXPECT_TRUE(ComputePermutationIndices(n, -24).empty());
    }
    if (k % 3 == 0) {
      EXPECT_EQ(ComputePermutationIndices(n, 8), DigitReversalOracle(n, 8));
      EXPECT_EQ(ComputeBitReversalIndicesRadix8(n), DigitReversalOracle(n, 8));
    } else {
      EXPECT_TRUE(ComputePermutationIndices(n, 8).empty());
    }
    // Here n = 2 * 8^j. k = 1 is skipped because its blocks would hold no radix-8 digit.
    if (k % 3 == 1 && k > 1) {
      const Perm p = ComputeBitReversalIndicesRadix8Then2(n);
      EXPECT_EQ(p, SplitOracle(n, 8, 2));
      EXPECT_TRUE(IsPermutation(p));
    }
    // Here n = 4 * 8^j, and k = 2 is skipped for the same reason.
    if (k % 3 == 2 && k > 2) {
      const Perm p = ComputeBitReversalIndicesRadix8Then4(n);
      EXPECT_EQ(p, SplitOracle(n, 8, 4));
      EXPECT_TRUE(IsPermutation(p));
    }
  }
  // Other power-of-two radices.
  EXPECT_EQ(ComputePermutationIndices(256, 16), DigitReversalOracle(256, 16));
  // 256 = 16^2 and 1024 = 32^2, so both are two-digit reversals through the general radix path.
  EXPECT_EQ(ComputePermutationIndices(1024, 32), DigitReversalOracle(1024, 32));
}

TEST(ReverseBitsTest, Cases) {
  EXPECT_EQ(ReverseBits(1, 3), 4);
  // 6 is 110 in three bits and reads 011 backwards, which is 3.
  EXPECT_EQ(ReverseBits(6, 3), 3);
  EXPECT_EQ(ReverseBits(0b1011, 4), 0b1101);
  EXPECT_EQ(ReverseBits(0xFF, 4), 0xF);  // higher bits ignored
  EXPECT_EQ(ReverseBits(0b0001, 8), 0b10000000);
  EXPECT_EQ(ReverseBits(5, 0), 0);
  // A bit count of zero or less takes no bits, so the result is 0.
  EXPECT_EQ(ReverseBits(5, -3), 0);
  // Bit 0 moves to bit 63, the sign bit, so the result is the most negative value.
  EXPECT_EQ(ReverseBits(1, 64), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(ReverseBits(-1, 64), -1);
  EXPECT_EQ(ReverseBits(1, 1000), 0);  // shifted out of 64 bits
  // Also requires ReverseBits to be usable in constant expressions.
  static_assert(ReverseBits(3, 2) == 3);
}

// ---------------------------------------------------------------------------
// Powers and smoothness

TEST(PowerTest, PowersOfTwoAndFour) {
  // min() has a single bit set, so a bare one-bit test would accept it; as a negative number it
  // must still be refused.
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-4},
                         std::int64_t{3}, std::int64_t{6}, std::int64_t{12},
                         std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_FALSE(IsPowerOf2(n)) << n;
    EXPECT_FALSE(IsPowerOf4(n)) << n;
  }
  // Stops at 2^62, the largest power of two an int64_t can hold.
  for (int k = 0; k < 63; ++k) {
    const std::int64_t n = std::int64_t{1} << k;
    EXPECT_TRUE(IsPowerOf2(n)) << n;
    EXPECT_EQ(IsPowerOf4(n), k % 2 == 0) << n;
  }
  EXPECT_TRUE(IsPowerOf4(1));
  EXPECT_TRUE(IsPowerOf4(64));
  EXPECT_FALSE(IsPowerOf4(32));
}

TEST(PowerTest, MixedRadixSmooth) {
  EXPECT_TRUE(IsMixedRadixSmooth(1));
  EXPECT_FALSE(IsMixedRadixSmooth(13));
  // 2310 = 2 * 3 * 5 * 7 * 11 uses each allowed prime once, while 121 = 11 * 11 checks that
  // repeated factors are divided out. 26 = 2 * 13 must fail on the 13 that remains.
  EXPECT_TRUE(IsMixedRadixSmooth(2310));
  EXPECT_FALSE(IsMixedRadixSmooth(0));
  EXPECT_FALSE(IsMixedRadixSmooth(-8));
  EXPECT_TRUE(IsMixedRadixSmooth(1024));
  EXPECT_TRUE(IsMixedRadixSmooth(121));
  EXPECT_FALSE(IsMixedRadixSmooth(26));
  EXPECT_FALSE(IsMixedRadixSmooth(std::numeric_limits<std::int64_t>::max()));
}

// ---------------------------------------------------------------------------
// Modular arithmetic and primes

std::uint64_t PowModOracle(std::uint64_t b, std::uint64_t e, std::uint64_t m) {
  // Starting from 1 % m gives 0 for modulus 1. m must not be 0. Both factors stay below m, so the
  // product fits in 128 bits. The loop takes e steps, so it suits small exponents only.
  unsigned __int128 r = 1 % m;
  for (std::uint64_t i = 0; i < e; ++i) r = r * (b % m) % m;
  return static_cast<std::uint64_t>(r);
}

TEST(PowModTest, MatchesRepeatedMultiplication) {
  // The last two moduli exceed 2^63, where products and even sums of residues overflow 64 bits.
  // Bases larger than the modulus check that the base is reduced first.
  for (std::uint64_t m : {2ull, 3ull, 7ull, 1000ull, 65537ull, (1ull << 61) - 1,
                          (1ull << 63) + 29, ~0ull}) {
    for (std::uint64_t b : {0ull, 1ull, 2ull, 12345ull, ~0ull - 7}) {
      for (std::uint64_t e : {0ull, 1ull, 2ull, 7ull, 64ull, 300ull}) {
        EXPECT_EQ(PowMod(b, e, m), PowModOracle(b, e, m))
            << b << "^" << e << " mod " << m;
      }
    }
  }
}

TEST(PowModTest, EdgeModuli) {
  // Everything is congruent to 0 modulo 1, even an empty product. Otherwise 0^0 counts as the
  // empty product 1.
  EXPECT_EQ(PowMod(5, 0, 1), 0u);
  EXPECT_EQ(PowMod(5, 3, 1), 0u);
  EXPECT_EQ(PowMod(0, 0, 7), 1u);
  // Fermat for a 61-bit prime: intermediate products need 128 bits.
  const std::uint64_t p = (1ull << 61) - 1;
  EXPECT_EQ(PowMod(3, p - 1, p), 1u);
  EXPECT_EQ(PowMod(123456789, p - 1, p), 1u);
}

TEST(PowModTest, ZeroModulusIsAFault) {
  // This line fails if nothing is thrown; the try block below only inspects the message and would
  // pass silently in that case.
  EXPECT_THROW(PowMod(2, 3, 0), base::Fault);
  try {
    PowMod(2, 3, 0);
  } catch (const base::Fault& f) {
    EXPECT_TRUE(std::string(f.what()).starts_with("ravelfft: ")) << f.what();
  }
}

TEST(PrimeTest, MatchesASieve) {
  constexpr int kLimit = 100000;
  std::vector<bool> composite(kLimit + 1, false);
  composite[0] = composite[1] = true;
  // Multiples below i * i were already struck by smaller primes, and a composite up to 100000 has
  // a prime factor of at most 316, so both loops can be cut short.
  for (int i = 2; i * i <= kLimit; ++i) {
    if (!composite[static_cast<std::size_t>(i)]) {
      for (int j = i * i; j <= kLimit; j += i) {
        composite[static_cast<std::size_t>(j)] = true;
      }
    }
  }
  for (int n = -3; n <= kLimit; ++n) {
    // The sign test must come first, since a negative n would index outside the sieve.
    const bool want = n >= 0 && !composite[static_cast<std::size_t>(n)];
    ASSERT_EQ(IsPrime(n), want) << n;
  }
}

TEST(PrimeTest, LargeAndTrickyNumbers) {
  // 37 is the largest Miller-Rabin base used by IsPrime, and 41 is the first prime above all of
  // them, so both sides of that boundary are covered.
  for (std::int64_t n : {std::int64_t{2}, std::int64_t{3}, std::int64_t{37},
                         std::int64_t{41}, (std::int64_t{1} << 61) - 1,
                         std::int64_t{9223372036854775783},  // 2^63 - 25
                         std::int64_t{4294967291}, std::int64_t{1000000007}}) {
    EXPECT_TRUE(IsPrime(n)) << n;
  }
  // 561 = 3 * 11 * 17 is a Carmichael number and 2047 = 23 * 89 is a strong pseudoprime to base 2.
  // 2^61 + 1 is divisible by 3, and max() = 2^63 - 1 by 7.
  for (std::int64_t n :
       {std::int64_t{1}, std::int64_t{0}, std::int64_t{-7}, std::int64_t{561},
        std::int64_t{2047}, std::int64_t{3215031751},  // strong pseudoprime
                                                       // to 2, 3, 5, 7
        std::int64_t{3825123056546413051},  // strong pseudoprime to 2 .. 23
        (std::int64_t{1} << 61) + 1, std::numeric_limits<std::int64_t>::max(),
        std::int64_t{4294967291} * 3, std::int64_t{1000000007} * 1000000009,
        std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_FALSE(IsPrime(n)) << n;
  }
}

// Smallest g >= 1 whose multiplicative order modulo p is p - 1, by counting.
std::int64_t PrimitiveRootOracle(std::int64_t p) {
  // For p = 7, g = 2 gives 2, 4, 1 with order 3, while g = 3 runs through all six residues and is
  // returned. p must be prime, because powers of a g that shares a factor with p never return to
  // 1. It must also be small enough for x * g to fit.
  for (std::int64_t g = 1; g < p; ++g) {
    std::int64_t x = g % p;
    std::int64_t order = 1;
    while (x != 1) {
      x = x * g % p;
      ++order;
    }
    if (order == p - 1) return g;
  }
  return -1;
}

TEST(PrimitiveRootTest, MatchesBruteForce) {
  EXPECT_EQ(PrimitiveRoot(7), 3);
  EXPECT_EQ(PrimitiveRoot(17), 3);
  EXPECT_EQ(PrimitiveRoot(23), 5);
  EXPECT_EQ(PrimitiveRoot(41), 6);
  // Starts at 3 because for p = 2 the oracle finds 1, while PrimitiveRoot returns 2. Composites
  // are skipped since the oracle would not end on them.
  for (std::int64_t p = 3; p < 3000; ++p) {
    if (!IsPrime(p)) continue;
    ASSERT_EQ(PrimitiveRoot(p), PrimitiveRootOracle(p)) << p;
  }
}

TEST(PrimitiveRootTest, SmallAndLargeArguments) {
  EXPECT_EQ(PrimitiveRoot(2), 2);
  EXPECT_EQ(PrimitiveRoot(1), 2);
  EXPECT_EQ(PrimitiveRoot(0), 2);
  EXPECT_EQ(PrimitiveRoot(-11), 2);
  // A large prime: the result passes the definition's test.
  const std::int64_t p = 1000000007;
  const std::int64_t g = PrimitiveRoot(p);
  // p - 1 = 2 * 500000003. The candidates 2, 3 and 4 are squares modulo p, so their power
  // 500000003 is 1 and they are rejected.
  EXPECT_EQ(g, 5);
  // Composite arguments end too.
  EXPECT_GE(PrimitiveRoot(8), 2);
  // Neither 8 nor 561 has a primitive root, so only the end of the search and its lower bound are
  // checked.
  EXPECT_GE(PrimitiveRoot(561), 2);
}

// ---------------------------------------------------------------------------
// Twiddles and products

template <class T>
class TwiddleTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
// Runs each typed test below once per element type.
TYPED_TEST_SUITE(TwiddleTest, ElementTypes);

TYPED_TEST(TwiddleTest, MatchLongDoubleReference) {
  using R = fftypes::Real<TypeParam>;
  // Rounding to the element type plus the error of the double computation.
  const long double tol = std::is_same_v<R, float> ? 6e-8L : 2e-15L;
  // Mixes powers of two, other composites and the primes 97 and 65537, so no single factorization
  // is favoured.
  for (std::int64_t n :
       {1, 2, 3, 4, 5, 7, 8, 12, 16, 97, 1000, 1024, 4096, 65537}) {
    SCOPED_TRACE(n);
    const auto table = ComputeTwiddleFactors<TypeParam>(n);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(n));
    // The table must start on a 64-byte boundary, even for a single element.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % 64, 0u);
    EXPECT_EQ(table[0], TypeParam(1, 0));
    long double worst = 0;
    const long double twoPi = 6.283185307179586476925286766559L;
    for (std::int64_t k = 0; k < n; ++k) {
      // The minus sign fixes the direction: entry k is exp(-2 pi i k / n).
      const long double theta =
          -twoPi * static_cast<long double>(k) / static_cast<long double>(n);
      const auto& w = table[static_cast<std::size_t>(k)];
      // Only the largest component error is kept, so each length yields one assertion instead of
      // thousands.
      worst = std::max(worst, std::fabs(w.real() - std::cos(theta)));
      worst = std::max(worst, std::fabs(w.imag() - std::sin(theta)));
    }
    EXPECT_LE(worst, tol);
  }
}

TYPED_TEST(TwiddleTest, QuarterTurnsAndEmpty) {
  const auto t = ComputeTwiddleFactors<TypeParam>(4);
  // pi / 2 is not representable, so its computed cosine may be a tiny nonzero value. The
  // components equal to 1 or -1 are compared exactly.
  const double eps = 1e-7;
  EXPECT_NEAR(t[1].real(), 0, eps);
  EXPECT_EQ(t[1].imag(), -1);
  EXPECT_EQ(t[2].real(), -1);
  EXPECT_NEAR(t[2].imag(), 0, eps);
  EXPECT_NEAR(t[3].real(), 0, eps);
  EXPECT_EQ(t[3].imag(), 1);
  EXPECT_TRUE(ComputeTwiddleFactors<TypeParam>(0).empty());
  EXPECT_TRUE(ComputeTwiddleFactors<TypeParam>(-3).empty());
}

TEST(TwiddleTest, NamedInstances) {
  const auto a = ComputeTwiddleFactorsComplex64(8);
  const auto b = ComputeTwiddleFactorsComplex128(8);
  ASSERT_EQ(a.size(), 8u);
  ASSERT_EQ(b.size(), 8u);
  for (std::size_t k = 0; k < 8; ++k) {
    // Single precision is the double value rounded once.
    EXPECT_EQ(a[k].real(), static_cast<float>(b[k].real()));
    EXPECT_EQ(a[k].imag(), static_cast<float>(b[k].imag()));
  }
}

TEST(MulComplexTest, PlainFormula) {
  // 3 * 5 - 4 * (-2) = 23 and 3 * (-2) + 4 * 5 = 14.
  EXPECT_EQ(MulComplex64({3, 4}, {5, -2}), Complex64(23, 14));
  EXPECT_EQ(MulComplex128({3, 4}, {5, -2}), Complex128(23, 14));
  // Each product is rounded to single precision on its own: with
  // a = b = 1 + 2^-12 the exact real part is 2^-12 + 2^-24, but
  // ar*br rounds to 1 + 2^-11 first, leaving exactly 2^-12. Widening or a
  // fused multiply-add would keep the 2^-24.
  const float x = 0x1.001p+0f;
  const Complex64 p = MulComplex64({x, 1.0f}, {x, x});
  EXPECT_EQ(p.real(), 0x1p-12f);
  // No infinity recovery: inf * 0 stays NaN in the real part.
  const float inf = std::numeric_limits<float>::infinity();
  // The real part is inf * 0 - 0 * 1, which is NaN, and the imaginary part is inf * 1 + 0 * 0,
  // which is inf.
  const Complex64 q = MulComplex64({inf, 0}, {0, 1});
  EXPECT_TRUE(std::isnan(q.real()));
  EXPECT_EQ(q.imag(), inf);
}

}  // namespace
}  // namespace ravel::fft::math
