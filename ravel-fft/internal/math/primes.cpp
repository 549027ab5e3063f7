// Smoothness, modular exponentiation, primality and primitive roots.
#include <array>

#include "base/fault.h"
#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::math {
namespace {

// Bases that make Miller-Rabin exact for every 64-bit n.
constexpr std::array<std::uint64_t, 12> millerRabinBases = {
    2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};

// Widening a before the multiplication keeps the full 128-bit product; m must not be 0.
std::uint64_t MulMod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % m);
}

}  // namespace

bool IsMixedRadixSmooth(std::int64_t n) {
  // Zero has to be turned away here, since it is divisible by every p and the loop below would not
  // end.
  if (n <= 0) return false;
  for (std::int64_t p : {2, 3, 5, 7, 11}) {
    while (n % p == 0) n /= p;
  }
  return n == 1;
}

std::uint64_t PowMod(std::uint64_t base, std::uint64_t exponent,
                     std::uint64_t modulus) {
  if (modulus == 0) base::Panic("ravelfft: PowMod modulus is 0");
  // With exponent 0 the loop below would return its starting value 1, which is not reduced modulo
  // 1.
  if (modulus == 1) return 0;
  std::uint64_t result = 1;
  std::uint64_t b = base % modulus;
  // Square and multiply: exponent 5 is binary 101, so b and b^4 are multiplied into the result.
  while (exponent > 0) {
    if ((exponent & 1u) != 0) result = MulMod(result, b, modulus);
    b = MulMod(b, b, modulus);
    exponent >>= 1;
  }
  return result;
}

bool IsPrime(std::int64_t n) {
  if (n < 2) return false;
  if (n % 2 == 0) return n == 2;
  const std::uint64_t u = static_cast<std::uint64_t>(n);
  std::uint64_t d = u - 1;
  int s = 0;
  // Writes u - 1 as d * 2^s with d odd; for 561 that is 35 * 2^4.
  while ((d & 1u) == 0) {
    d >>= 1;
    ++s;
  }
  for (std::uint64_t a : millerRabinBases) {
    // Skips the base equal to a small prime n such as 37, whose powers are all 0 and would wrongly
    // mark it composite.
    if (a % u == 0) continue;
    std::uint64_t x = PowMod(a, d, u);
    if (x == 1 || x == u - 1) continue;
    bool passed = false;
    for (int r = 1; r < s; ++r) {
      x = MulMod(x, x, u);
      if (x == u - 1) {
        passed = true;
        break;
      }
    }
    if (!passed) return false;
  }
  return true;
}

std::int64_t PrimitiveRoot(std::int64_t p) {
  // p - 1 has no prime factors for p <= 2 (and factoring 0 would not end).
  if (p <= 2) return 2;
  const std::int64_t order = p - 1;
  std::vector<std::int64_t> factors;
  std::int64_t m = order;
  if (m % 2 == 0) {
    factors.push_back(2);
    while (m % 2 == 0) m /= 2;
  }
  // Comparing d with m / d avoids overflowing d * d. Composite d never divide m, as their primes
  // are already gone.
  for (std::int64_t d = 3; d <= m / d; d += 2) {
    if (m % d == 0) {
      factors.push_back(d);
      while (m % d == 0) m /= d;
    }
  }
  if (m >= 2) factors.push_back(m);

  // g = p always passes (0 to a positive power is 0), so the search ends.
  for (std::int64_t g = 2;; ++g) {
    bool root = true;
    // For p = 7 the factors are 2 and 3: g = 2 fails since 2^3 = 1, while 3^3 = 6 and 3^2 = 2 let
    // g = 3 pass.
    for (std::int64_t q : factors) {
      if (PowMod(static_cast<std::uint64_t>(g),
                 static_cast<std::uint64_t>(order / q),
                 static_cast<std::uint64_t>(p)) == 1) {
        root = false;
        break;
      }
    }
    if (root) return g;
  }
}

}  // namespace ravel::fft::math
