/*
 * Checks the Rader engine in three layers: the rule that selects lengths, the tables themselves,
 * and whole transforms built from them. The table tests compare permutations and filters with
 * definitions recomputed in long double. The transform tests feed those tables to RaderTransform
 * and compare its output with a directly evaluated DFT, in full for short lengths and at selected
 * bins for long ones. The last test covers the faults raised for a length that is not prime and
 * for scratch that is too short.
 */
#include "ravel-fft/internal/fft/rader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/internal/fft/bluestein.h"
#include "ravel-fft/internal/fft/complexmul.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::fft {
namespace {

using testutil::LongComplex;

::testing::AssertionResult FaultWithText(const std::function<void()>& fn,
                                         const std::string& want) {
  try {
    fn();
  } catch (const base::Fault& f) {
    // The text has to match as a whole, not as a substring, while an empty want accepts any
    // base::Fault. An exception of another type is not caught here and leaves the helper.
    if (want.empty() || want == f.what()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "fault text: " << f.what();
  }
  return ::testing::AssertionFailure() << "no fault";
}

struct EligibilityCase {
  std::int64_t n;
  bool want;
};

class RaderEligibleTest : public ::testing::TestWithParam<EligibilityCase> {};

TEST_P(RaderEligibleTest, Rule) { EXPECT_EQ(RaderEligible(GetParam().n), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(
    Lengths, RaderEligibleTest,
    ::testing::Values(EligibilityCase{7, false},     // 6: 5-smooth, below 96
                      EligibilityCase{13, false},    // 12: 5-smooth, below 96
                      EligibilityCase{17, true},     // 16: a power of two
                      EligibilityCase{29, false},    // 28: factor 7, t = 4 < 16
                      EligibilityCase{97, true},     // 96: >= 96, t = 32
                      EligibilityCase{113, true},    // 112: t = 16, L / t = 7
                      EligibilityCase{2311, false},  // 2310: >= 2048, t = 2
                      EligibilityCase{7001, true},   // 7000: >= 2048, t = 8
                      EligibilityCase{65, false},    // 64 passes, 65 = 5 x 13
                      EligibilityCase{289, false},   // 288 passes, 289 = 17^2
                      EligibilityCase{53, false},    // 52 = 4 x 13 is not 11-smooth
                      EligibilityCase{5, false}, EligibilityCase{3, false},
                      EligibilityCase{2, false}, EligibilityCase{0, false},
                      EligibilityCase{-7, false}),
    [](const ::testing::TestParamInfo<EligibilityCase>& info) {
      // Test names may hold only letters, digits and underscores, so the sign is spelled out: -7
      // becomes minus7.
      return info.param.n < 0 ? "minus" + std::to_string(-info.param.n)
                              : "n" + std::to_string(info.param.n);
    });

TEST(RaderConvolutionWinsTest, Rule) {
  // 1 = 2^0 has to be taken by the power-of-two branch; the later rules would reject it for being
  // below 96.
  EXPECT_TRUE(raderConvolutionWins(1));
  EXPECT_TRUE(raderConvolutionWins(16));
  EXPECT_TRUE(raderConvolutionWins(96));
  EXPECT_TRUE(raderConvolutionWins(120));    // 8 x 15
  EXPECT_FALSE(raderConvolutionWins(48));    // below 96
  EXPECT_FALSE(raderConvolutionWins(100));   // t = 4
  // 528 has a factor 11, so it reaches the last rule, and L / t = 33 sits exactly on the limit.
  EXPECT_TRUE(raderConvolutionWins(528));    // 16 x 33
  EXPECT_FALSE(raderConvolutionWins(1232));  // 16 x 77: L / t above 33
  EXPECT_TRUE(raderConvolutionWins(2100));   // >= 2048, t = 4
  EXPECT_FALSE(raderConvolutionWins(2310));
  EXPECT_FALSE(raderConvolutionWins(0));
  EXPECT_FALSE(raderConvolutionWins(-16));
}

// RaderTransform: the executor's steps around the tables: permuted load,
// convolution, permuted store plus x[0], 1/n for the inverse.
template <Complex T>
std::vector<T> RaderTransform(const RaderTables<T>& t, std::int64_t p, std::span<const T> x,
                              bool inverse) {
  const std::size_t len = static_cast<std::size_t>(p - 1);
  std::vector<T> work(len);
  std::vector<T> scratch(len);
  // Output 0 is the plain sum of the inputs. It is gathered during the permuted load because the
  // convolution yields only the outputs with nonzero index.
  T sum = x[0];
  for (std::size_t q = 0; q < len; ++q) {
    work[q] = x[static_cast<std::size_t>(t.permIn[q])];
    sum += work[q];
  }
  // The convolution runs in place on work. Only the filter depends on the direction: the
  // conjugated root sequence gives the inverse, while twiddle and bitrev serve both. The empty
  // optional means no sub-transform, since L itself is the transform length.
  BluesteinConvolution<T>(work, work, inverse ? t.filterInv : t.filter, t.twiddle, scratch,
                          t.bitrev, std::nullopt);
  std::vector<T> out(static_cast<std::size_t>(p));
  out[0] = sum;
  // permIn and permOut hold residues 1 .. p-1, so index 0 is never touched here. x[0] is added to
  // each output because its factor is w^0 = 1.
  for (std::size_t i = 0; i < len; ++i) out[static_cast<std::size_t>(t.permOut[i])] = work[i] + x[0];
  // The factor is 1/p for the DFT of length p, not 1/(p - 1) for the convolution.
  if (inverse) ScaleInPlace(out, 1.0 / static_cast<double>(p));
  return out;
}

template <Complex T>
RaderTables<T> Tables(std::int64_t p) {
  std::vector<T> scratch(static_cast<std::size_t>(p - 1));
  return ComputeRaderTables<T>(p, scratch);
}

// IsGenerator(g, p): g's powers reach every residue 1 .. p-1.
bool IsGenerator(std::int64_t g, std::int64_t p) {
  // g generates the group when its powers do not return to 1 before exponent p - 1. For p = 7, g =
  // 2 gives 2, 4, 1 and fails, while g = 3 gives 3, 2, 6, 4, 5 and passes. For p = 2 the loop is
  // empty and 1 counts as a generator.
  std::int64_t v = 1;
  for (std::int64_t i = 1; i < p - 1; ++i) {
    v = v * g % p;
    if (v == 1) return false;
  }
  return true;
}

class RaderTablesTest : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(RaderTablesTest, PermutationsFollowTheSmallestPrimitiveRoot) {
  const std::int64_t p = GetParam();
  const RaderTables<Complex128> t = Tables<Complex128>(p);
  const std::size_t len = static_cast<std::size_t>(p - 1);
  ASSERT_EQ(t.permIn.size(), len);
  ASSERT_EQ(t.permOut.size(), len);
  std::vector<std::int64_t> in = t.permIn, out = t.permOut;
  std::sort(in.begin(), in.end());
  std::sort(out.begin(), out.end());
  for (std::size_t i = 0; i < len; ++i) {
    // After sorting, entry i must be i + 1. That proves each residue 1 .. p-1 occurs exactly once,
    // so no input or output is lost or used twice.
    ASSERT_EQ(in[i], static_cast<std::int64_t>(i + 1));
    ASSERT_EQ(out[i], static_cast<std::int64_t>(i + 1));
    ASSERT_EQ(t.permIn[i] * t.permOut[i] % p, 1) << "q = " << i;
  }
  // For p = 2 the table has one entry and no permOut[1], so 1 stands in as the generator.
  const std::int64_t g = len > 1 ? t.permOut[1] : 1;
  EXPECT_EQ(t.permOut[0], 1);
  for (std::size_t i = 1; i < len; ++i) ASSERT_EQ(t.permOut[i], t.permOut[i - 1] * g % p);
  EXPECT_TRUE(IsGenerator(g, p));
  // Each smaller candidate has to fail, which makes g the smallest root. 1 is left out because it
  // generates only the trivial group of p = 2.
  for (std::int64_t c = 2; c < g; ++c) EXPECT_FALSE(IsGenerator(c, p)) << c;
  EXPECT_EQ(t.bitrev.empty(), !math::IsPowerOf2(p - 1));
}

TEST_P(RaderTablesTest, FiltersAreTransformsOfTheRootSequence) {
  const std::int64_t p = GetParam();
  const RaderTables<Complex128> t = Tables<Complex128>(p);
  const std::size_t len = static_cast<std::size_t>(p - 1);
  for (const bool conjugate : {false, true}) {
    std::vector<LongComplex> b(len);
    for (std::size_t r = 0; r < len; ++r) {
      // The angle is rebuilt from permOut in long double, so this test relies on the permutation
      // that the test above establishes.
      const long double angle = -2 * std::numbers::pi_v<long double> *
                                static_cast<long double>(t.permOut[r]) /
                                static_cast<long double>(p);
      b[r] = LongComplex(std::cos(angle), conjugate ? -std::sin(angle) : std::sin(angle));
    }
    const std::vector<Complex128>& got = conjugate ? t.filterInv : t.filter;
    ASSERT_EQ(got.size(), len);
    // Short lengths are compared over the full spectrum. Longer ones are checked at the first two
    // bins, the middle and the last, since a full direct DFT costs len^2 steps.
    if (len <= testutil::kNaiveLimit) {
      EXPECT_LE(testutil::RelativeRMSError(std::span<const Complex128>(got),
                                           testutil::NaiveDFT(std::span<const LongComplex>(b),
                                                              false)),
                testutil::RMSTolerance<Complex128>(len));
    } else {
      // |DFT bins| of a unit-modulus sequence: RMS sqrt(len).
      const long double scale = std::sqrt(static_cast<long double>(len));
      for (const std::size_t k : {std::size_t{0}, std::size_t{1}, len / 2, len - 1}) {
        const LongComplex want = testutil::DirectBin(std::span<const LongComplex>(b), k, false);
        const LongComplex g(got[k].real(), got[k].imag());
        EXPECT_LE(std::abs(g - want), testutil::RMSTolerance<Complex128>(len) * scale) << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Primes, RaderTablesTest,
                         ::testing::Values(2, 3, 7, 17, 97, 113, 257, 7001));

template <Complex T>
void CheckRader(std::int64_t p) {
  SCOPED_TRACE(::testing::Message() << fftypes::TypeName<T>() << " p = " << p);
  // A failed ASSERT returns from this helper only, so the calling test still goes on to its other
  // precision.
  ASSERT_TRUE(RaderEligible(p));
  const RaderTables<T> t = Tables<T>(p);
  const std::size_t n = static_cast<std::size_t>(p);
  // The seed 1 is repeated in the NoiseReference call below; both must agree or the reference
  // belongs to another input.
  const std::vector<T> x = testutil::Noise<T>(n, 1);
  const long double tol = testutil::RMSTolerance<T>(n, 8);
  for (const bool inverse : {false, true}) {
    const std::vector<T> got = RaderTransform<T>(t, p, x, inverse);
    if (n <= testutil::kNaiveLimit) {
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(got),
                                           testutil::NoiseReference(n, inverse, 1)),
                tol)
          << "inverse " << inverse;
      continue;
    }
    const std::vector<LongComplex> wide = testutil::Widen(std::span<const T>(x));
    long double energy = 0;
    for (const LongComplex& v : wide) energy += std::norm(v);
    // By Parseval the bins have an RMS of sqrt(energy) for the unscaled forward DFT. The inverse
    // carries 1/n, which shrinks that by n. Scaling the tolerance this way makes the absolute
    // error of one bin comparable to a relative RMS error.
    const long double scale = inverse ? std::sqrt(energy) / static_cast<long double>(n)
                                      : std::sqrt(energy);
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, n / 3, n / 2, n - 1}) {
      const LongComplex want = testutil::DirectBin(std::span<const LongComplex>(wide), k, inverse);
      const LongComplex g(got[k].real(), got[k].imag());
      EXPECT_LE(std::abs(g - want), tol * scale) << "bin " << k << " inverse " << inverse;
    }
  }
  // The inner result is a temporary that the outer call views through a span; it lives until the
  // end of this statement. Two transforms are chained, hence twice the tolerance below.
  const std::vector<T> back = RaderTransform<T>(t, p, RaderTransform<T>(t, p, x, false), true);
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back),
                                       testutil::Widen(std::span<const T>(x))),
            2 * tol);
}

class RaderTransformTest : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(RaderTransformTest, MatchesReferenceDFT) {
  CheckRader<Complex64>(GetParam());
  CheckRader<Complex128>(GetParam());
}

// 17, 257, 65537: radix-2 convolutions; the others mixed radix (113, 7001 and
// 10753 with a factor 7).
INSTANTIATE_TEST_SUITE_P(Primes, RaderTransformTest,
                         ::testing::Values(17, 97, 113, 193, 257, 641, 7001, 10753, 12289,
                                           40961, 65537));

TEST(RaderTransformTest, ImpulseGivesAllOnes) {
  const RaderTables<Complex64> t = Tables<Complex64>(97);
  std::vector<Complex64> x(97);
  // With only x[0] set, the permuted load is all zeros and so is the convolution. Bin 0 comes from
  // the running sum and the other bins from the x[0] term added in the store, so this isolates
  // those two paths.
  x[0] = Complex64(1, 0);
  const std::vector<Complex64> got = RaderTransform<Complex64>(t, 97, x, false);
  for (std::size_t k = 0; k < 97; ++k) {
    EXPECT_NEAR(got[k].real(), 1.0f, 1e-6f) << k;
    EXPECT_NEAR(got[k].imag(), 0.0f, 1e-6f) << k;
  }
}

TEST(RaderTablesFaultTest, ContractViolations) {
  std::vector<Complex64> scratch(16);
  EXPECT_TRUE(FaultWithText([&] { ComputeRaderTables<Complex64>(15, scratch); },
                            "ravelfft: Rader length 15 is not a prime"));
  EXPECT_TRUE(FaultWithText([&] { ComputeRaderTables<Complex64>(1, scratch); },
                            "ravelfft: Rader length 1 is not a prime"));
  // p = 17 needs 16 elements and is a radix-2 case, so 8 elements make the DIT driver refuse.
  std::vector<Complex64> shortScratch(8);
  EXPECT_TRUE(FaultWithText(
      [&] { ComputeRaderTables<Complex64>(17, shortScratch); },
      "ravelfft: DIT driver rejected Rader filter FFT size 16 (planner/engine contract "
      "violation)"));
  // L = 112 is not a power of two, so the refusal comes from the mixed-radix path, whose shared
  // text speaks of a Bluestein sub-FFT.
  std::vector<Complex128> shortScratch128(100);
  EXPECT_TRUE(FaultWithText(
      [&] { ComputeRaderTables<Complex128>(113, shortScratch128); },
      "ravelfft: mixed-radix engine rejected Bluestein sub-FFT size 112 (planner/engine "
      "contract violation)"));
}

}  // namespace
}  // namespace ravel::fft::fft
