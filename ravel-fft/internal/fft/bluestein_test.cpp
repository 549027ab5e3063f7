/*
 * Drives the Bluestein tables and convolution from outside, the way an executor would, and
 * compares the results with a long-double DFT. One helper builds the tables for a pair (n, m),
 * another wraps the convolution between two chirp multiplications, and the parameterised cases
 * send lengths through both in single and double precision. The typed tests then look inside: they
 * put hand-made codelets into a planner estimate to see when a sub-transform is bound, dropped or
 * faults. Those codelets count their calls in global counters, so a test has to reset the counters
 * just before the transform it measures. The last test shares one set of tables between threads.
 */
#include "ravel-fft/internal/fft/bluestein.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "ravel-fft/internal/fft/complexmul.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::fft {
namespace {

using testutil::LongComplex;

::testing::AssertionResult FaultWithText(const std::function<void()>& fn,
                                         const std::string& want) {
  // The text is compared whole, so a changed size or wording fails. An exception of another type
  // is not caught here and reaches the test framework.
  try {
    fn();
  } catch (const base::Fault& f) {
    if (want == f.what()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "fault text: " << f.what();
  }
  return ::testing::AssertionFailure() << "no fault";
}

// BluesteinTransform: the executor's steps around the engine: chirp, pad,
// convolve, chirp, and 1/n for the inverse.
template <Complex T>
std::vector<T> BluesteinTransform(const bluesteinTables<T>& t, std::int64_t n, std::int64_t m,
                                  std::span<const T> x, bool inverse) {
  const std::size_t un = static_cast<std::size_t>(n);
  const std::size_t um = static_cast<std::size_t>(m);
  // Both directions run the same steps; they differ in the chirp, the filter and the final
  // scaling.
  const std::vector<T>& chirp = inverse ? t.chirpInv : t.chirp;
  std::vector<T> work(um);
  std::vector<T> scratch(um);
  // Writes just the first n elements. The rest of work keeps its initial zeros, which are the
  // padding that stops the cyclic wrap from reaching the n outputs read back: for n = 13 and m =
  // 32, 19 zeros.
  ComplexMulArray(std::span<T>(work).first(un), x, chirp);
  // Runs in place, with work as both input and output. No engine is passed, so an m that is not a
  // power of two goes through the mixed-radix entry points.
  BluesteinConvolution<T>(work, work, inverse ? t.filterInv : t.filter, t.twiddle, scratch,
                          t.bitrev, t.sub);
  std::vector<T> out(un);
  ComplexMulArray(out, std::span<const T>(work).first(un), chirp);
  // This 1/n belongs to the inverse DFT itself; the 1/m of the convolution has already been
  // applied inside the engine.
  if (inverse) ScaleInPlace(out, 1.0 / static_cast<double>(n));
  return out;
}

template <Complex T>
bluesteinTables<T> Tables(std::int64_t n, std::int64_t m) {
  // Work space for the construction only. The returned tables hold no view of either buffer, so
  // both may end with this call.
  std::vector<T> probe(static_cast<std::size_t>(m));
  std::vector<T> scratch(static_cast<std::size_t>(m));
  return computeBluesteinTables<T>(n, m, cpu::DetectFeatures(), probe, scratch);
}

// CheckBluestein<T>(n, m): both directions against the long-double DFT (a
// few direct bins and a round trip above the naive limit).
template <Complex T>
void CheckBluestein(std::int64_t n, std::int64_t m) {
  SCOPED_TRACE(::testing::Message() << fftypes::TypeName<T>() << " n = " << n << ", m = " << m);
  const bluesteinTables<T> t = Tables<T>(n, m);
  // The sizes are asserted first because the transforms below index these tables by n and m.
  ASSERT_EQ(t.chirp.size(), static_cast<std::size_t>(n));
  ASSERT_EQ(t.filter.size(), static_cast<std::size_t>(m));
  ASSERT_EQ(t.filterInv.size(), static_cast<std::size_t>(m));
  ASSERT_EQ(t.twiddle.size(), static_cast<std::size_t>(m));
  const std::size_t un = static_cast<std::size_t>(n);
  const std::vector<T> x = testutil::Noise<T>(un, 1);
  // The chirp's angle grows to about pi * n before its cosine and sine are
  // taken in double precision, which costs about n double-precision ulps of
  // phase on top of the rounding of the transforms.
  const long double chirpPhase = 4.0L * std::numbers::pi_v<long double> *
                                 static_cast<long double>(n) *
                                 std::numeric_limits<double>::epsilon();
  // The phase term grows with n while the first term depends on m: at n = 20011 the phase adds
  // about 5.6e-11, at n = 1 only about 2.8e-15.
  const long double tol = testutil::RMSTolerance<T>(static_cast<std::size_t>(m), 8) + chirpPhase;
  for (const bool inverse : {false, true}) {
    const std::vector<T> got = BluesteinTransform<T>(t, n, m, x, inverse);
    // Small lengths are compared bin for bin with a full reference, which the helper derives from
    // the same noise seed, 1, as x.
    if (un <= testutil::kNaiveLimit) {
      EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(got),
                                           testutil::NoiseReference(un, inverse, 1)),
                tol)
          << "inverse " << inverse;
      continue;
    }
    const std::vector<LongComplex> wide = testutil::Widen(std::span<const T>(x));
    // Parseval: the RMS of the transform's bins.
    long double energy = 0;
    // std::norm is the squared magnitude. The forward bins have a squared sum of n * energy, hence
    // an RMS of sqrt(energy); the inverse carries 1/n and so does its RMS. Four ones give energy 4
    // and bins 4, 0, 0, 0, whose RMS is 2.
    for (const LongComplex& v : wide) energy += std::norm(v);
    const long double scale = inverse ? std::sqrt(energy) / static_cast<long double>(n)
                                      : std::sqrt(energy);
    // Each direct bin sums over all n inputs, so only both ends and a few inner bins are checked.
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, un / 3, un / 2, un - 1}) {
      const LongComplex want = testutil::DirectBin(std::span<const LongComplex>(wide), k, inverse);
      const LongComplex g(got[k].real(), got[k].imag());
      EXPECT_LE(std::abs(g - want), tol * scale) << "bin " << k << " inverse " << inverse;
    }
  }
  // The round trip covers the bins that the sampling above skips. Two transforms add their errors,
  // hence twice the tolerance.
  const std::vector<T> spectrum = BluesteinTransform<T>(t, n, m, x, false);
  const std::vector<T> back = BluesteinTransform<T>(t, n, m, spectrum, true);
  EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back),
                                       testutil::Widen(std::span<const T>(x))),
            2 * tol);
}

// m must be at least 2n - 1. For n = 97 that is 193, so 192 = 3 * 64 is one too short and the case
// uses 256; for n = 131 it is 261 and the case uses 384 = 3 * 128.
struct BluesteinCase {
  std::int64_t n;
  std::int64_t m;  // the padded length plan construction picks for n
};

class BluesteinTransformTest : public ::testing::TestWithParam<BluesteinCase> {};

TEST_P(BluesteinTransformTest, MatchesReferenceDFT) {
  CheckBluestein<Complex64>(GetParam().n, GetParam().m);
  CheckBluestein<Complex128>(GetParam().n, GetParam().m);
}

// Powers of two go to the radix-2 routines (or a verified sub-transform),
// 3 x 2^k and 15 x 2^k lengths to the mixed-radix engine.
INSTANTIATE_TEST_SUITE_P(Lengths, BluesteinTransformTest,
                         ::testing::Values(BluesteinCase{1, 1}, BluesteinCase{2, 4},
                                           BluesteinCase{3, 8}, BluesteinCase{5, 16},
                                           BluesteinCase{13, 32}, BluesteinCase{97, 256},
                                           BluesteinCase{131, 384}, BluesteinCase{263, 768},
                                           BluesteinCase{409, 1024}, BluesteinCase{1000, 2048},
                                           BluesteinCase{2053, 6144}, BluesteinCase{4099, 12288},
                                           BluesteinCase{7001, 15360},
                                           BluesteinCase{7019, 15360},
                                           BluesteinCase{10007, 24576},
                                           BluesteinCase{20011, 49152}),
                         [](const ::testing::TestParamInfo<BluesteinCase>& info) {
                           // The name is built from n alone, and the framework needs unique names,
                           // so two cases may not share an n even with different m.
                           return "n" + std::to_string(info.param.n);
                         });

template <class T>
class BluesteinEngineTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(BluesteinEngineTest, ElementTypes);

// 768 = 3 * 256 is not a power of two, so neither a bit reversal nor a sub-transform may be built.
TYPED_TEST(BluesteinEngineTest, TablesOfAMixedRadixLength) {
  using T = TypeParam;
  const bluesteinTables<T> t = Tables<T>(263, 768);
  EXPECT_FALSE(t.sub.has_value());
  EXPECT_TRUE(t.bitrev.empty());
  EXPECT_TRUE(t.subTwiddleForwardBacking.empty());
  ASSERT_EQ(t.chirpInv.size(), 263u);
  // Compared exactly: the inverse chirp has to be the conjugate of the forward one, not a
  // separately rounded value.
  for (std::size_t k = 0; k < 263; ++k) EXPECT_EQ(t.chirpInv[k], std::conj(t.chirp[k]));
  const auto tw = math::ComputeTwiddleFactors<T>(768);
  EXPECT_TRUE(std::equal(t.twiddle.begin(), t.twiddle.end(), tw.begin(), tw.end()));
}

TYPED_TEST(BluesteinEngineTest, TablesOfAPowerOfTwoLength) {
  using T = TypeParam;
  const bluesteinTables<T> t = Tables<T>(13, 32);
  EXPECT_EQ(t.bitrev, math::ComputePermutationIndices(32, 2));
  // Whether a codelet pair exists for 32 depends on the CPU, so only one direction is asserted:
  // without both codelets there is no sub-transform. With both, verification could still drop it.
  const planner::PlanEstimate<T> e =
      planner::EstimatePlan<T>(32, nullptr, fftypes::KernelStrategy::kAuto, cpu::DetectFeatures());
  if (e.ForwardCodelet == nullptr || e.InverseCodelet == nullptr) {
    EXPECT_FALSE(t.sub.has_value());
  }
}

// Codelets for sub-transform tests: the radix-2 transform, counting calls,
// and one that refuses everything.
std::atomic<int> gForwardCalls{0};
// Global because a codelet is bound as a plain function address and can carry no state. Both
// element types share the counters.
std::atomic<int> gInverseCalls{0};

template <Complex T>
bool CountingForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  ++gForwardCalls;
  // The prepared table is the plain one with one extra entry.
  return kernels::DITForward(dst, src, twiddle.first(src.size()), scratch);
}

// Same trimming of the table as in the forward codelet; the empty last span means no bit-reversal
// table is handed over.
template <Complex T>
bool CountingInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  ++gInverseCalls;
  return kernels::DITInverseBitrev(dst, src, twiddle.first(src.size()), scratch, {});
}

// Answers false without touching dst, which is how a codelet declines a call.
template <Complex T>
bool Refusing(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
  return false;
}

// Asks for one entry more than the plain table, 33 for m = 32, so that a prepared table can be
// told from the plain one.
std::int64_t OneMore(std::int64_t n) { return n + 1; }
// Size 0 selects the plain twiddle even though a prepare function is present.
std::int64_t NoTable(std::int64_t) { return 0; }

// Needs room for n + 1 entries, since the marker goes to index n. Its sign tells which direction
// prepared the table.
template <Complex T>
void PreparePlainPlusMarker(std::int64_t n, bool inverse, std::span<T> dst) {
  const auto tw = math::ComputeTwiddleFactors<T>(n);
  std::copy(tw.begin(), tw.end(), dst.begin());
  dst[static_cast<std::size_t>(n)] = inverse ? T(-7, 0) : T(7, 0);
}

// The directions differ on purpose: forward gets a prepared table, inverse falls back to the plain
// one, so one estimate exercises both paths.
template <Complex T>
planner::PlanEstimate<T> CountingEstimate() {
  planner::PlanEstimate<T> e;
  e.ForwardCodelet = &CountingForward<T>;
  e.InverseCodelet = &CountingInverse<T>;
  e.ForwardTwiddleSize = &OneMore;
  e.ForwardPrepareTwiddle = &PreparePlainPlusMarker<T>;
  e.InverseTwiddleSize = &NoTable;
  e.InversePrepareTwiddle = &PreparePlainPlusMarker<T>;
  return e;
}

TYPED_TEST(BluesteinEngineTest, VerifiedSubTransformServesFilterAndConvolution) {
  using T = TypeParam;
  constexpr std::int64_t n = 13, m = 32;
  const auto tw = math::ComputeTwiddleFactors<T>(m);
  // The inverse direction of the bound pair views this vector, so it has to outlive the pair and
  // the tables that later take it over.
  const std::vector<T> plain(tw.begin(), tw.end());
  std::vector<T> probe(m, T(5, 5));
  std::vector<T> scratch(m);
  bluesteinSubFFTParts<T> parts =
      newBluesteinSubFFTFrom<T>(CountingEstimate<T>(), m, plain, probe, scratch);
  ASSERT_TRUE(parts.sub.has_value());
  // The forward direction got its prepared table, the inverse the plain one.
  ASSERT_EQ(parts.forwardBacking.size(), static_cast<std::size_t>(m + 1));
  EXPECT_EQ(parts.sub->TwiddleForward.data(), parts.forwardBacking.data());
  EXPECT_EQ(parts.sub->TwiddleForward[m], T(7, 0));
  EXPECT_TRUE(parts.inverseBacking.empty());
  EXPECT_EQ(parts.sub->TwiddleInverse.data(), plain.data());

  // These tables come with whatever sub-transform this CPU offers; the next lines replace it with
  // the counting pair.
  bluesteinTables<T> t = Tables<T>(n, m);
  t.sub = parts.sub;
  // Moved, not copied: the span in t.sub points into this storage, which must now live as long as
  // t.
  t.subTwiddleForwardBacking = std::move(parts.forwardBacking);
  t.subTwiddleInverseBacking = std::move(parts.inverseBacking);
  // Needs t.sub in place, so that the filters come from the same pair that the convolution will
  // run.
  t.filter = ComputeBluesteinFilter<T>(n, m, t.chirp, t.twiddle, scratch, t.sub);
  t.filterInv = ComputeBluesteinFilter<T>(n, m, t.chirpInv, t.twiddle, scratch, t.sub);

  const std::vector<T> x = testutil::Noise<T>(n, 1);
  for (const bool inverse : {false, true}) {
    // Verification and the two filters have already called the forward codelet, so counting starts
    // afresh for each direction.
    gForwardCalls = 0;
    gInverseCalls = 0;
    const std::vector<T> got = BluesteinTransform<T>(t, n, m, x, inverse);
    // One convolution is one forward and one inverse m-point transform. The inverse DFT gives the
    // same counts, because it changes only the chirp and the filter.
    EXPECT_EQ(gForwardCalls.load(), 1);
    EXPECT_EQ(gInverseCalls.load(), 1);
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(got),
                                         testutil::NoiseReference(n, inverse, 1)),
              testutil::RMSTolerance<T>(m, 8));
  }
}

TYPED_TEST(BluesteinEngineTest, RefusingSubTransformIsDropped) {
  using T = TypeParam;
  constexpr std::int64_t m = 32;
  const auto tw = math::ComputeTwiddleFactors<T>(m);
  const std::vector<T> plain(tw.begin(), tw.end());
  std::vector<T> probe(m);
  std::vector<T> scratch(m);
  planner::PlanEstimate<T> e = CountingEstimate<T>();
  // The forward codelet still accepts; one refusing direction is enough to drop the pair, along
  // with the forward table already prepared for it.
  e.InverseCodelet = &Refusing<T>;
  bluesteinSubFFTParts<T> parts = newBluesteinSubFFTFrom<T>(e, m, plain, probe, scratch);
  EXPECT_FALSE(parts.sub.has_value());
  EXPECT_TRUE(parts.forwardBacking.empty());

  planner::PlanEstimate<T> forwardOnly = CountingEstimate<T>();
  // A missing codelet, unlike a refusing one, rules the pair out before any table is prepared.
  forwardOnly.InverseCodelet = nullptr;
  EXPECT_FALSE(newBluesteinSubFFTFrom<T>(forwardOnly, m, plain, probe, scratch).sub.has_value());
}

TYPED_TEST(BluesteinEngineTest, VerifyRejectsIncompleteSubTransforms) {
  using T = TypeParam;
  constexpr std::int64_t m = 16;
  const auto tw = math::ComputeTwiddleFactors<T>(m);
  std::vector<T> probe(m, T(3, 3));
  std::vector<T> scratch(m);
  BluesteinSubFFT<T> sub;
  sub.Forward = &CountingForward<T>;
  sub.Inverse = &CountingInverse<T>;
  sub.TwiddleForward = tw.span();
  sub.TwiddleInverse = tw.span();
  // The complete pair has to pass first, so that each failure below comes from the one thing
  // changed.
  EXPECT_TRUE(VerifyBluesteinSub<T>(&sub, m, probe, scratch));
  // The probe started as (3, 3); zeros here show that it was cleared before the transforms ran,
  // since a transform of zeros stays zero.
  for (const T& v : probe) EXPECT_EQ(v, T{});  // the probe runs on zeros
  EXPECT_FALSE(VerifyBluesteinSub<T>(nullptr, m, probe, scratch));
  // 15 elements is one short of m = 16, tried for the probe and then for the scratch.
  EXPECT_FALSE(VerifyBluesteinSub<T>(&sub, m, std::span<T>(probe).first(15), scratch));
  EXPECT_FALSE(VerifyBluesteinSub<T>(&sub, m, probe, std::span<T>(scratch).first(15)));
  BluesteinSubFFT<T> noInverse = sub;
  noInverse.Inverse = nullptr;
  EXPECT_FALSE(VerifyBluesteinSub<T>(&noInverse, m, probe, scratch));
}

TYPED_TEST(BluesteinEngineTest, RefusalsAtTransformTimeFault) {
  using T = TypeParam;
  BluesteinSubFFT<T> sub;
  // Bound by hand, without verification, so the refusal comes up only when a transform runs.
  sub.Forward = &Refusing<T>;
  sub.Inverse = &Refusing<T>;
  std::vector<T> buf(32);
  std::vector<T> scratch(32);
  const std::string subText =
      "ravelfft: bound Bluestein sub-FFT kernel rejected size 32 (planner/kernel contract "
      "violation)";
  EXPECT_TRUE(FaultWithText([&] { sub.forward(buf, buf, scratch); }, subText));
  EXPECT_TRUE(FaultWithText([&] { sub.inverse(buf, buf, scratch); }, subText));

  // 13 points: no engine transforms this convolution length.
  std::vector<T> x(13);
  const std::vector<T> filter(13, T(1, 0));
  const auto tw = math::ComputeTwiddleFactors<T>(13);
  std::vector<T> scratch13(13);
  EXPECT_TRUE(FaultWithText(
      [&] { BluesteinConvolution<T>(x, x, filter, tw.span(), scratch13, {}, std::nullopt); },
      "ravelfft: mixed-radix engine rejected Bluestein sub-FFT size 13 (planner/engine "
      "contract violation)"));
  // Buffers shorter than the filter.
  std::vector<T> shortDst(12);
  EXPECT_THROW(
      BluesteinConvolution<T>(shortDst, x, filter, tw.span(), scratch13, {}, std::nullopt),
      base::Fault);
}

TEST(BluesteinEngineConcurrentTest, SharedTablesServeConcurrentTransforms) {
  // 263 points run through the mixed-radix engine and its shared caches.
  const bluesteinTables<Complex64> t = Tables<Complex64>(263, 768);
  const std::vector<Complex64> x = testutil::Noise<Complex64>(263, 1);
  // Computed on this thread before the others start, as the reference for all of them.
  const std::vector<Complex64> want = BluesteinTransform<Complex64>(t, 263, 768, x, false);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int r = 0; r < 20; ++r) {
        // Each call has its own work and scratch vectors and shares only t and x. The comparison
        // is exact: the same input through the same tables has to give identical values.
        if (BluesteinTransform<Complex64>(t, 263, 768, x, false) != want) ++mismatches;
      }
    });
  }
  // Joining comes before the count is read, and before the locals that the threads hold by
  // reference go away.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace ravel::fft::fft
