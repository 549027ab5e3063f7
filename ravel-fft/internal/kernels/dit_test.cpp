#include "ravel-fft/internal/kernels/dit.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::kernels {
namespace {

std::vector<std::int64_t> BitReversal(std::size_t n) {
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < n) ++bits;
  std::vector<std::int64_t> p(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    for (std::size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    p[i] = static_cast<std::int64_t>(r);
  }
  return p;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <class T>
class DITTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(DITTest, Precisions);

// The caller's table is what is loaded: a table that reads one element ahead
// of the bit reversal gives the DFT of the input rotated by one.
TYPED_TEST(DITTest, UsesTheCallersPermutation) {
  using T = TypeParam;
  const std::size_t n = 64;
  const auto x = testutil::Noise<T>(n, 21);
  std::vector<T> rotated(n);
  for (std::size_t j = 0; j < n; ++j) rotated[j] = x[(j + 1) % n];
  auto perm = BitReversal(n);
  for (auto& p : perm) p = (p + 1) % static_cast<std::int64_t>(n);
  const auto tw = testutil::TwiddleTable<T>(n);
  for (bool inverse : {false, true}) {
    std::vector<T> dst(n), scratch(n);
    const bool ok = inverse ? ditInverseBitrev<T>(dst, x, tw, scratch, perm)
                            : ditForwardBitrev<T>(dst, x, tw, scratch, perm);
    ASSERT_TRUE(ok);
    const auto want = testutil::NaiveDFT(std::span<const T>(rotated), inverse);
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
              testutil::RMSTolerance<T>(n));
  }
}

// A table shorter than n (or none) means the bit reversal of n: the same bits
// as passing that table. A longer table is used by its first n entries.
TYPED_TEST(DITTest, ShortOrMissingTableMeansBitReversal) {
  using T = TypeParam;
  for (std::size_t n : {2u, 8u, 512u, 4096u}) {
    const auto x = testutil::Noise<T>(n, n);
    const auto tw = testutil::TwiddleTable<T>(n);
    auto full = BitReversal(n);
    auto longer = full;
    longer.push_back(12345);
    const std::vector<std::int64_t> shorter(full.begin(), full.end() - 1);
    for (bool inverse : {false, true}) {
      auto run = [&](std::span<const std::int64_t> perm) {
        std::vector<T> dst(n), scratch(n);
        const bool ok = inverse ? ditInverseBitrev<T>(dst, x, tw, scratch, perm)
                                : ditForwardBitrev<T>(dst, x, tw, scratch, perm);
        EXPECT_TRUE(ok);
        return dst;
      };
      const auto want = run(full);
      EXPECT_TRUE(SameBits(run(shorter), want)) << n;
      EXPECT_TRUE(SameBits(run({}), want)) << n;
      EXPECT_TRUE(SameBits(run(longer), want)) << n;
    }
  }
}

// A permutation entry outside [0, n) is a contract violation, never a read
// out of bounds.
TYPED_TEST(DITTest, OutOfRangePermutationEntryFaults) {
  using T = TypeParam;
  const std::size_t n = 16;
  const auto x = testutil::Noise<T>(n, 2);
  const auto tw = testutil::TwiddleTable<T>(n);
  std::vector<T> dst(n), scratch(n);
  for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{16}, std::int64_t{1} << 40}) {
    auto perm = BitReversal(n);
    perm[5] = bad;
    EXPECT_THROW(ditForwardBitrev<T>(dst, x, tw, scratch, perm), base::Fault);
    EXPECT_THROW(DITInverseBitrev(std::span<T>(dst), std::span<const T>(x),
                                  std::span<const T>(tw), std::span<T>(scratch), perm),
                 base::Fault);
  }
}

// Only the twiddle entries below n/2 are read (n entries are still required).
TYPED_TEST(DITTest, ReadsOnlyTheLowerHalfOfTheTwiddleTable) {
  using T = TypeParam;
  using R = fftypes::Real<T>;
  const std::size_t n = 256;
  const auto x = testutil::Noise<T>(n, 8);
  auto tw = testutil::TwiddleTable<T>(n);
  for (std::size_t k = n / 2; k < n; ++k) {
    tw[k] = T(std::numeric_limits<R>::quiet_NaN(), std::numeric_limits<R>::quiet_NaN());
  }
  for (bool inverse : {false, true}) {
    std::vector<T> dst(n), scratch(n);
    ASSERT_TRUE(inverse ? ditInverseBitrev<T>(dst, x, tw, scratch, {})
                        : ditForwardBitrev<T>(dst, x, tw, scratch, {}));
    const auto want = testutil::NaiveDFT(std::span<const T>(x), inverse);
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want),
              testutil::RMSTolerance<T>(n));
  }
}

// In place through a dst that is longer than src but starts at the same
// element: the input is read in full before dst is written, and dst beyond n
// keeps its values.
TYPED_TEST(DITTest, DestinationStartingAtSourceRunsInPlace) {
  using T = TypeParam;
  const std::size_t n = 128;
  const auto x = testutil::Noise<T>(n, 4);
  const auto tw = testutil::TwiddleTable<T>(n);
  for (bool inverse : {false, true}) {
    std::vector<T> buf = x;
    buf.push_back(T(5, 6));
    std::vector<T> scratch(n);
    const std::span<T> dst(buf);
    const std::span<const T> src(buf.data(), n);
    ASSERT_TRUE(inverse ? ditInverseBitrev<T>(dst, src, tw, scratch, {})
                        : ditForwardBitrev<T>(dst, src, tw, scratch, {}));
    EXPECT_EQ(buf[n], T(5, 6));
    const auto want = testutil::NaiveDFT(std::span<const T>(x), inverse);
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(buf.data(), n), want),
              testutil::RMSTolerance<T>(n));
  }
}

// Single precision forms the twiddle product from widened operands and rounds
// each part once. With a = (1 + 2^-12, 1) and w = (1 + 2^-12, 1 - 2^-12) the
// exact real part is 3*2^-12 + 2^-24, which a float holds; single-precision
// products would give 3*2^-12. For n = 4 and input a at index 1, dst[1] is
// exactly a*w[1] (forward) and a*conj(w[1])/4 (inverse).
TEST(DITProductTest, SinglePrecisionWidensTheTwiddleProduct) {
  const float e = 0x1p-12f;
  const Complex64 a(1 + e, 1);
  const std::vector<Complex64> src = {0, a, 0, 0};
  const float widened = 3 * e + 0x1p-24f;
  std::vector<Complex64> dst(4), scratch(4);

  const std::vector<Complex64> fwd_tw = {1, Complex64(1 + e, 1 - e), Complex64(-1, 0), 0};
  ASSERT_TRUE(ditForwardComplex64(dst, src, fwd_tw, scratch));
  EXPECT_EQ(dst[1].real(), widened);
  ASSERT_TRUE(DITForwardBitrev(std::span<Complex64>(dst), src, fwd_tw, scratch, {}));
  EXPECT_EQ(dst[1].real(), widened);

  const std::vector<Complex64> inv_tw = {1, Complex64(1 + e, -(1 - e)), Complex64(-1, 0), 0};
  ASSERT_TRUE(ditInverseComplex64(dst, src, inv_tw, scratch));
  EXPECT_EQ(dst[1].real(), widened / 4);
  ASSERT_TRUE(DITInverseBitrev(std::span<Complex64>(dst), src, inv_tw, scratch, {}));
  EXPECT_EQ(dst[1].real(), widened / 4);
}

}  // namespace
}  // namespace ravel::fft::kernels
