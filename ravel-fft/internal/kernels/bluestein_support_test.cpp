/*
 * Checks the Bluestein helpers stage by stage against long-double references: the chirp, the
 * padded sequence built from it, the filter transformed from that sequence, and the convolution
 * that uses a filter. The typed tests run once per element precision, and each builds its own
 * chirp, twiddles and buffers, so no state passes between them. Accuracy tests compare with a
 * tolerance, layout tests with exact equality, and contract tests go through a helper that demands
 * a fault with the package's text prefix.
 */
#include "ravel-fft/internal/kernels/bluestein_support.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::kernels {
namespace {

using testutil::LongComplex;

// ExpectFault(fn): fn throws base::Fault with a "ravelfft: " text.
::testing::AssertionResult ExpectFault(const std::function<void()>& fn) {
  try {
    // Only base::Fault is caught below; an exception of another type leaves this helper and fails
    // the test through the framework.
    fn();
  } catch (const base::Fault& f) {
    const std::string text = f.what();
    // rfind with start position 0 can match only at index 0, so this is a prefix test that does
    // not search the rest of the text.
    if (text.rfind("ravelfft: ", 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "fault text lacks the prefix: " << text;
  }
  return ::testing::AssertionFailure() << "no fault";
}

// Narrows a long-double reference to the element type with one rounding per component. The
// convolution test makes its filter this way, so it does not depend on ComputeBluesteinFilter.
template <Complex T>
std::vector<T> Round(const std::vector<LongComplex>& x) {
  using R = fftypes::Real<T>;
  std::vector<T> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    out[i] = T(static_cast<R>(x[i].real()), static_cast<R>(x[i].imag()));
  }
  return out;
}

// CyclicConvolution(x, b): the reference convolution through long-double
// transforms: IDFT(DFT(x) * DFT(b)).
std::vector<LongComplex> CyclicConvolution(const std::vector<LongComplex>& x,
                                           const std::vector<LongComplex>& b) {
  // Uses the convolution theorem. x and b must have equal length, since the product loop indexes
  // fb by the size of fx.
  std::vector<LongComplex> fx = testutil::ReferenceTransform(std::span<const LongComplex>(x), false);
  const std::vector<LongComplex> fb =
      testutil::ReferenceTransform(std::span<const LongComplex>(b), false);
  for (std::size_t i = 0; i < fx.size(); ++i) fx[i] *= fb[i];
  return testutil::ReferenceTransform(std::span<const LongComplex>(fx), true);
}

template <class T>
class BluesteinSupportTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(BluesteinSupportTest, ElementTypes);

TYPED_TEST(BluesteinSupportTest, ChirpMatchesLongDoubleFormula) {
  using T = TypeParam;
  // A few double-precision rounding steps of an angle below 2 pi: the
  // exponent is reduced before the angle is formed, so the error does not
  // grow with n (unreduced, it reached 1e-11 at 50000 and 2e-10 at 2^20).
  const long double tol = std::same_as<T, Complex64> ? 2e-7L : 2e-15L;
  // 50000 reaches k*k beyond 2^31 (from k = 46341 on), 2^20 + 1 beyond 2^40.
  for (const std::int64_t n : {1, 2, 4, 5, 13, 1000, 50000, (1 << 20) + 1}) {
    const std::vector<T> chirp = ComputeChirpSequence<T>(n);
    ASSERT_EQ(chirp.size(), static_cast<std::size_t>(n));
    // Every k is checked up to n = 1000. Above that the reference cosines and sines are sampled:
    // 516 values for n = 50000 and 1028 for 2^20 + 1.
    const std::int64_t stride = n > 50000 ? 1021 : n > 1000 ? 97 : 1;
    std::vector<std::int64_t> ks;
    for (std::int64_t k = 0; k < n; k += stride) ks.push_back(k);
    // 46340 is the last k whose square (2147395600) fits in a signed 32-bit integer; 46341 is the
    // first that does not. The stride of 97 could step over this boundary.
    if (n == 50000) ks.insert(ks.end(), {46340, 46341, 46342, 49999});
    // The last indices have the largest squares, and the stride need not land on them.
    if (n > 50000) ks.insert(ks.end(), {n - 2, n - 1});
    for (const std::int64_t k : ks) {
      // The exponent reduced exactly modulo 2n before the angle is formed.
      const std::int64_t r = static_cast<std::int64_t>(
          (static_cast<unsigned __int128>(k) * static_cast<unsigned __int128>(k)) %
          static_cast<unsigned __int128>(2 * n));
      // For n = 5 and k = 4, r = 16 mod 10 = 6, so the angle is -6 pi / 5 instead of -16 pi / 5.
      // They differ by a full turn and give the same point.
      const long double angle = -3.141592653589793238462643383279502884L *
                                static_cast<long double>(r) / static_cast<long double>(n);
      const LongComplex want(std::cos(angle), std::sin(angle));
      const LongComplex got(chirp[k].real(), chirp[k].imag());
      // Chirp values have modulus 1, so this absolute bound is a relative one too.
      EXPECT_LE(std::abs(got - want), tol) << "n = " << n << ", k = " << k;
    }
  }
  // A length below 1 gives an empty chirp, not a fault; BuildBluesteinSequence is the one that
  // faults on such an n.
  EXPECT_TRUE(ComputeChirpSequence<T>(0).empty());
  EXPECT_TRUE(ComputeChirpSequence<T>(-3).empty());
}

TEST(BluesteinSupportChirpTest, QuarterTurnInSinglePrecision) {
  const std::vector<Complex64> chirp = ComputeChirpSequence<Complex64>(4);
  // The angle is 0 times -pi, a negative zero, so the imaginary part may be -0; operator== accepts
  // that as 0.
  EXPECT_EQ(chirp[0], Complex64(1.0f, 0.0f));
  // k = 1 gives the angle -pi / 4. Exact equality pins the rounding to float, which a tolerance
  // would let drift.
  EXPECT_EQ(chirp[1], Complex64(0.70710677f, -0.70710677f));
}

TYPED_TEST(BluesteinSupportTest, SequenceLayout) {
  using T = TypeParam;
  const std::vector<T> chirp = ComputeChirpSequence<T>(5);
  const std::vector<T> b = BuildBluesteinSequence<T>(5, 16, chirp);
  ASSERT_EQ(b.size(), 16u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(b[k], std::conj(chirp[k])) << k;
  // With n = 5 and m = 16 the values fill 0 to 4 and 12 to 15, leaving 5 to 11 as padding.
  for (std::size_t k = 5; k < 12; ++k) EXPECT_EQ(b[k], T{}) << k;
  // Starts at k = 1 because index 0 has no mirror: 16 - 0 lies past the end.
  for (std::size_t k = 1; k < 5; ++k) EXPECT_EQ(b[16 - k], std::conj(chirp[k])) << k;

  // The shortest padding, m = 2n - 1, keeps both ends apart.
  const std::vector<T> tight = BuildBluesteinSequence<T>(5, 9, chirp);
  // The front takes 1 to 4 and the mirror 8 down to 5, so no zero is left between them. With m =
  // 8, k = 4 would meet its own mirror at index 4.
  for (std::size_t k = 1; k < 5; ++k) {
    EXPECT_EQ(tight[k], std::conj(chirp[k]));
    EXPECT_EQ(tight[9 - k], std::conj(chirp[k]));
  }

  // n = 1 also sits on the limit m = 2n - 1, with nothing to mirror.
  const std::vector<T> one = BuildBluesteinSequence<T>(1, 1, ComputeChirpSequence<T>(1));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], T(1, 0));
}

TYPED_TEST(BluesteinSupportTest, SequenceContractViolationsFault) {
  using T = TypeParam;
  const std::vector<T> chirp = ComputeChirpSequence<T>(5);
  // Padded lengths below 2n - 1 used to write before the array's start.
  EXPECT_TRUE(ExpectFault([&] { BuildBluesteinSequence<T>(5, 8, chirp); }));
  EXPECT_TRUE(ExpectFault([&] { BuildBluesteinSequence<T>(5, 3, chirp); }));
  EXPECT_TRUE(ExpectFault([&] { BuildBluesteinSequence<T>(5, 0, chirp); }));
  EXPECT_TRUE(ExpectFault([&] { BuildBluesteinSequence<T>(0, 8, chirp); }));
  // m = 16 satisfies 2 * 6 - 1 = 11, so the five-value chirp is the only violation here.
  EXPECT_TRUE(ExpectFault(
      [&] { BuildBluesteinSequence<T>(6, 16, std::span<const T>(chirp)); }));  // short chirp
  // 2n - 1 does not fit in 64 bits for this n. Wrapped, it would be -3, a bound that m = 16
  // passes, so the call must not be accepted on that basis.
  EXPECT_TRUE(ExpectFault([&] {
    BuildBluesteinSequence<T>(std::numeric_limits<std::int64_t>::max(), 16, chirp);
  }));
}

TYPED_TEST(BluesteinSupportTest, FilterIsTheTransformOfTheSequence) {
  using T = TypeParam;
  struct Case {
    std::int64_t n, m;
  };
  // 4096 runs the dispatcher, 8192 and 16384 the radix-2 transform.
  for (const Case c : {Case{1, 1}, Case{1, 8}, Case{5, 16}, Case{13, 32}, Case{100, 256},
                       Case{1500, 4096}, Case{3000, 8192}, Case{7000, 16384}}) {
    // Each case keeps m a power of two and at least 2n - 1, for example 2999 <= 4096 for n = 1500;
    // otherwise the call would fault before any comparison.
    const std::vector<T> chirp = ComputeChirpSequence<T>(c.n);
    const auto twiddle = math::ComputeTwiddleFactors<T>(c.m);
    std::vector<T> scratch(static_cast<std::size_t>(c.m));
    const std::vector<T> filter =
        ComputeBluesteinFilter<T>(c.n, c.m, chirp, twiddle.span(), scratch);
    // The reference transforms the same already rounded sequence, so chirp error cancels out and
    // only the transform's error is measured.
    const std::vector<T> b = BuildBluesteinSequence<T>(c.n, c.m, chirp);
    const std::vector<LongComplex> want =
        testutil::ReferenceTransform(std::span<const T>(b), false);
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(filter), want),
              testutil::RMSTolerance<T>(static_cast<std::size_t>(c.m)))
        << "n = " << c.n << ", m = " << c.m;
    // For n = 1 the sequence is a unit impulse at index 0, whose DFT is 1 in every bin, so
    // equality is exact.
    if (c.n == 1) {
      for (const T& v : filter) EXPECT_EQ(v, T(1, 0));
    }
  }
}

TYPED_TEST(BluesteinSupportTest, ConvolutionMatchesReference) {
  using T = TypeParam;
  for (const std::size_t m : {1u, 2u, 16u, 1024u, 4096u, 8192u, 16384u}) {
    const std::vector<T> x = testutil::Noise<T>(m, 3);
    const std::vector<T> b = testutil::Noise<T>(m, 4);
    const std::vector<LongComplex> want =
        CyclicConvolution(testutil::Widen(std::span<const T>(x)),
                          testutil::Widen(std::span<const T>(b)));
    const std::vector<T> filter =
        Round<T>(testutil::ReferenceTransform(std::span<const T>(b), false));
    const auto twiddle = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(m));
    const std::vector<std::int64_t> bitrev =
        math::ComputePermutationIndices(static_cast<std::int64_t>(m), 2);
    std::vector<T> scratch(m);
    const long double tol = testutil::RMSTolerance<T>(m, 8);

    // The table matters where the radix-2 transform runs, at 8192 and 16384; the empty span makes
    // it use a generated table. Both must meet the same reference.
    for (const bool withTable : {false, true}) {
      const std::span<const std::int64_t> table =
          withTable ? std::span<const std::int64_t>(bitrev) : std::span<const std::int64_t>();
      std::vector<T> dst(m);
      BluesteinConvolution<T>(dst, x, filter, twiddle.span(), scratch, table);
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst), want), tol)
          << "m = " << m << ", table " << withTable;

      // Works on a copy, because x is needed again in the next pass of the loop.
      std::vector<T> inPlace = x;
      BluesteinConvolution<T>(inPlace, inPlace, filter, twiddle.span(), scratch, table);
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(inPlace), want), tol)
          << "in place, m = " << m << ", table " << withTable;
    }
  }
}

TYPED_TEST(BluesteinSupportTest, ConvolutionWithUnitFilterReturnsInput) {
  using T = TypeParam;
  for (const std::size_t m : {64u, 4096u, 8192u}) {
    const std::vector<T> x = testutil::Noise<T>(m, 9);
    // All ones is the DFT of a unit impulse at 0, so the convolution is the identity. An inverse
    // without its 1/m factor would return x multiplied by m.
    const std::vector<T> ones(m, T(1, 0));
    const auto twiddle = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(m));
    std::vector<T> scratch(m);
    std::vector<T> dst(m);
    BluesteinConvolution<T>(dst, x, ones, twiddle.span(), scratch, {});
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(dst),
                                         testutil::Widen(std::span<const T>(x))),
              testutil::RMSTolerance<T>(m))
        << m;
  }
}

TYPED_TEST(BluesteinSupportTest, RefusedSubTransformFaults) {
  using T = TypeParam;
  // A refused sub-transform used to leave dst as it was and carry on.
  const std::vector<T> x = testutil::Noise<T>(24, 1);
  // All buffers hold 24 elements, leaving the length, not a power of two, as the only reason to
  // refuse.
  const std::vector<T> filter24(24, T(1, 0));
  const auto tw24 = math::ComputeTwiddleFactors<T>(24);
  std::vector<T> scratch(24);
  std::vector<T> dst(24);
  EXPECT_TRUE(ExpectFault(
      [&] { BluesteinConvolution<T>(dst, x, filter24, tw24.span(), scratch, {}); }));

  const std::vector<T> x64 = testutil::Noise<T>(64, 1);
  const std::vector<T> filter64(64, T(1, 0));
  const auto tw64 = math::ComputeTwiddleFactors<T>(64);
  std::vector<T> dst64(64);
  // Half the required 64 elements; the other arguments are valid.
  std::vector<T> shortScratch(32);
  EXPECT_TRUE(ExpectFault([&] {
    BluesteinConvolution<T>(dst64, x64, filter64, tw64.span(), shortScratch, {});
  }));
  std::vector<T> scratch64(64);
  EXPECT_TRUE(ExpectFault([&] {
    BluesteinConvolution<T>(dst64, x64, std::span<const T>(filter64).first(63), tw64.span(),
                            scratch64, {});
  }));
  // The inverse is called directly with one twiddle too few, since through BluesteinConvolution
  // the forward transform would meet the short table first.
  EXPECT_TRUE(ExpectFault([&] {
    bluesteinSubInverse<T>(dst64, x64, std::span<const T>(tw64.span()).first(63), scratch64, {});
  }));
  // A filter of a length that is not a power of two faults as well.
  std::vector<T> scratch24(24);
  // m = 24 is long enough for n = 5, so the sequence is built and the refusal comes from the
  // transform.
  EXPECT_TRUE(ExpectFault([&] {
    ComputeBluesteinFilter<T>(5, 24, ComputeChirpSequence<T>(5), tw24.span(), scratch24);
  }));
}

}  // namespace
}  // namespace ravel::fft::kernels
