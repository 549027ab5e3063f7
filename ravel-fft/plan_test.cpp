#include <algorithm>
#include <barrier>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "base/testutil/sweep.h"
#include "ravel-fft/executors.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/plan_internal.h"
#include "ravel-fft/plan_testing.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft {
namespace {

using plantest::CachedReference;
using testutil::LongComplex;
using testutil::Noise;
using testutil::RelativeRMSError;
using testutil::RMSTolerance;

template <class T>
class PlanTypedTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(PlanTypedTest, ElementTypes);

template <Complex T>
planState<T>& State(Plan<T>& plan) {
  return planAccess::state(plan);
}

template <Complex T>
Plan<T> MustPlan(std::int64_t n, const cpu::Features& features = cpu::DetectFeatures(),
                 const PlanOptions& options = {}) {
  auto plan = newPlanWithFeatures<T>(n, features, options);
  if (!plan) base::Panic("test: plan construction failed: " + plan.error().Message());
  return std::move(*plan);
}

// Tolerance(plan): 8 machine epsilons times log2 n, for every executor.
template <Complex T>
long double Tolerance(const Plan<T>& plan) {
  return RMSTolerance<T>(static_cast<std::size_t>(plan.Len()), 8.0);
}

// CheckPlan: forward and inverse, out of place and in place, against the
// long-double reference of Noise(n); src must stay unchanged out of place.
template <Complex T>
::testing::AssertionResult CheckPlan(const Plan<T>& plan) {
  const std::size_t n = static_cast<std::size_t>(plan.Len());
  const std::vector<T> x = Noise<T>(n, 1);
  const long double tol = Tolerance(plan);
  for (bool inverse : {false, true}) {
    const std::vector<LongComplex>& want = CachedReference(n, inverse);
    std::vector<T> src = x, dst(n);
    auto st = inverse ? plan.Inverse(dst, src) : plan.Forward(dst, src);
    if (!st) return ::testing::AssertionFailure() << "n=" << n << ": " << st.error().Message();
    if (src != x) return ::testing::AssertionFailure() << "n=" << n << ": src changed";
    const long double err = RelativeRMSError(std::span<const T>(dst), want);
    if (!(err <= tol)) {
      return ::testing::AssertionFailure()
             << "n=" << n << (inverse ? " inverse" : " forward") << " out of place: error "
             << static_cast<double>(err) << " > " << static_cast<double>(tol) << " ("
             << plan.String() << ", " << plan.Algorithm() << ")";
    }
    std::vector<T> io = x;
    st = inverse ? plan.Inverse(io, io) : plan.Forward(io, io);
    if (!st) return ::testing::AssertionFailure() << "n=" << n << ": " << st.error().Message();
    const long double err2 = RelativeRMSError(std::span<const T>(io), want);
    if (!(err2 <= tol)) {
      return ::testing::AssertionFailure()
             << "n=" << n << (inverse ? " inverse" : " forward") << " in place: error "
             << static_cast<double>(err2) << " > " << static_cast<double>(tol) << " ("
             << plan.String() << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// The oracle itself against the naive long-double DFT of the test support.
TEST(PlanOracleTest, LongDFTMatchesNaiveDFT) {
  for (std::size_t n : {1u, 2u, 3u, 65u, 97u, 128u, 263u, 1000u, 2047u}) {
    const auto x = testutil::Widen(std::span<const Complex128>(Noise<Complex128>(n, 3)));
    const auto want = testutil::NaiveDFT(x, false);
    EXPECT_LE(testutil::RelativeRMSError(std::span<const LongComplex>(plantest::LongDFT(x)),
                                         want),
              1e-16L)
        << n;
  }
}

// Every length from 1 to 2048, both precisions, both directions, in place
// and out of place.
TYPED_TEST(PlanTypedTest, EveryLengthUpTo2048MatchesReference) {
  using T = TypeParam;
  for (std::int64_t n = 1; n <= 2048; ++n) {
    if (!base::testutil::Sampled(static_cast<std::size_t>(n - 1))) continue;
    auto plan = NewPlan<T>(n);
    ASSERT_TRUE(plan) << n;
    ASSERT_EQ(plan->Len(), n);
    ASSERT_TRUE(CheckPlan(*plan));
  }
}

// A spread of lengths against the naive DFT of the shared test support.
TYPED_TEST(PlanTypedTest, SpreadMatchesNaiveDFT) {
  using T = TypeParam;
  for (std::size_t n : {1u, 2u, 5u, 13u, 17u, 97u, 113u, 263u, 360u, 1024u, 2310u, 4096u}) {
    auto plan = NewPlan<T>(static_cast<std::int64_t>(n));
    ASSERT_TRUE(plan) << n;
    const std::vector<T> x = Noise<T>(n, 9);
    for (bool inverse : {false, true}) {
      std::vector<T> dst(n);
      ASSERT_TRUE(inverse ? plan->Inverse(dst, x) : plan->Forward(dst, x));
      EXPECT_LE(RelativeRMSError(std::span<const T>(dst), testutil::NaiveDFT(x, inverse)),
                Tolerance(*plan))
          << n << (inverse ? " inverse" : " forward");
    }
  }
}

// Large lengths: Bluestein (4099, 10007), Rader (7001, 12289, 65537: a
// power-of-two convolution), powers of two (65536, 2^17). The reference is
// cross-checked by direct sums at a few bins.
TYPED_TEST(PlanTypedTest, LargeLengthsMatchReference) {
  using T = TypeParam;
  for (std::size_t n : {4099u, 7001u, 10007u, 12289u, 65536u, 65537u, 131072u}) {
    const auto x = testutil::Widen(std::span<const Complex128>(Noise<Complex128>(n, 1)));
    const std::vector<LongComplex>& want = CachedReference(n, false);
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, n / 3, n - 1}) {
      const LongComplex direct = testutil::DirectBin(x, k, false);
      ASSERT_LT(std::abs(direct - want[k]), 1e-12L * std::sqrt(static_cast<long double>(n)))
          << "oracle at n=" << n << " bin " << k;
    }
    auto plan = NewPlan<T>(static_cast<std::int64_t>(n));
    ASSERT_TRUE(plan) << n;
    EXPECT_TRUE(CheckPlan(*plan));
  }
}

// Double-precision Bluestein up to 2^20 + 1 points (prime, composite with
// large prime factors, smooth but padded): a few epsilons, forward, inverse
// and round trip, at every length. The chirp's exponent k^2 is reduced
// modulo 2n before its angle is formed; unreduced, the angle reaches n pi
// and the error grew with n (7e-13 at 4099, 2e-10 at 2^20 - 1). The
// oracle (a long-double chirp convolution) is checked by direct sums at a
// few bins. One test per length; the longest are sampled in quick sweeps.
constexpr std::int64_t kBluesteinLengths[] = {13,     4099,          10007,        131071,
                                              720720, (1 << 20) - 1, (1 << 20) + 1};
constexpr std::size_t kBluesteinAlwaysRun = 3;  // the first three, in every sweep

class PlanBluesteinAccuracyTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PlanBluesteinAccuracyTest, DoublePrecisionWithinFewEpsilons) {
  using T = Complex128;
  constexpr long double kLimit = 3e-15L;
  const std::size_t i = GetParam();
  if (i >= kBluesteinAlwaysRun && !base::testutil::Sampled(i - kBluesteinAlwaysRun, 4)) {
    GTEST_SKIP() << "not sampled in a quick sweep";
  }
  const std::int64_t n = kBluesteinLengths[i];
  const std::size_t un = static_cast<std::size_t>(n);
  auto plan = MustPlan<T>(n);
  ASSERT_NE(dynamic_cast<const bluesteinExecutor<T>*>(State(plan).exec.get()), nullptr);
  const std::vector<T> x = Noise<T>(un, 1);
  const std::vector<LongComplex>& want = CachedReference(un, false);
  const auto wide = testutil::Widen(std::span<const T>(x));
  for (std::size_t k : {std::size_t{1}, un / 3, un - 1}) {
    const LongComplex direct = testutil::DirectBin(std::span<const LongComplex>(wide), k, false);
    ASSERT_LE(std::abs(direct - want[k]), 1e-16L * std::abs(direct)) << "oracle bin " << k;
  }
  std::vector<T> y(un), z(un);
  ASSERT_TRUE(plan.Forward(y, x));
  EXPECT_LE(RelativeRMSError(std::span<const T>(y), want), kLimit) << "forward";
  ASSERT_TRUE(plan.Inverse(z, y));
  EXPECT_LE(RelativeRMSError(std::span<const T>(z), wide), kLimit) << "round trip";
  ASSERT_TRUE(plan.Inverse(z, x));
  EXPECT_LE(RelativeRMSError(std::span<const T>(z), CachedReference(un, true)), kLimit)
      << "inverse";
}

INSTANTIATE_TEST_SUITE_P(Lengths, PlanBluesteinAccuracyTest,
                         ::testing::Range(std::size_t{0}, std::size(kBluesteinLengths)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return "n" + std::to_string(kBluesteinLengths[info.param]);
                         });

// ---------------------------------------------------------------------------
// Strategies, executors and names

TEST(PlanTest, RaderPlanForPrime97) {
  auto plan = MustPlan<Complex64>(97);
  EXPECT_EQ(plan.Algorithm(), "rader");
  EXPECT_EQ(plan.ForwardAlgorithm(), "rader");
  EXPECT_EQ(plan.InverseAlgorithm(), "rader");
  EXPECT_EQ(plan.String(), "Plan[complex64](97, Bluestein)");
  auto& s = State(plan);
  const auto* e = dynamic_cast<const raderExecutor<Complex64>*>(s.exec.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(s.kernelStrategy, fftypes::KernelStrategy::kBluestein);
  EXPECT_TRUE(s.twiddle.empty());
  EXPECT_EQ(s.scratchLen, 97);
  // The convolution of 96 points runs the mixed-radix program of 96, whose
  // leaf codelet (where the processor has one) takes its scratch behind the
  // 96 work elements.
  ASSERT_NE(e->engine, nullptr);
  EXPECT_EQ(e->engine->Len(), 96);
  EXPECT_EQ(s.subScratchLen, e->engine->ScratchLen());
  EXPECT_GE(s.subScratchLen, 96);
}

TEST(PlanTest, BluesteinPlanFor263PadsTo768) {
  auto plan = MustPlan<Complex128>(263);
  EXPECT_EQ(plan.Algorithm(), "bluestein");
  EXPECT_EQ(plan.String(), "Plan[complex128](263, Bluestein)");
  auto& s = State(plan);
  const auto* e = dynamic_cast<const bluesteinExecutor<Complex128>*>(s.exec.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m, 768);
  EXPECT_EQ(s.scratchLen, 768);
  ASSERT_NE(e->engine, nullptr);
  EXPECT_EQ(e->engine->Len(), 768);
  EXPECT_EQ(s.subScratchLen, e->engine->ScratchLen());
  EXPECT_GE(s.subScratchLen, 768);
  EXPECT_FALSE(e->tables.sub.has_value());
  EXPECT_TRUE(e->tables.bitrev.empty());
  EXPECT_TRUE(s.twiddle.empty());
}

TEST(PlanTest, ForcedBluesteinKeepsRaderEligiblePrimeOnBluestein) {
  PlanOptions forced;
  forced.Strategy = 5;
  auto plan = MustPlan<Complex64>(97, cpu::DetectFeatures(), forced);
  EXPECT_EQ(plan.Algorithm(), "bluestein");
  EXPECT_NE(dynamic_cast<const bluesteinExecutor<Complex64>*>(State(plan).exec.get()),
            nullptr);
  EXPECT_TRUE(CheckPlan(plan));
}

TEST(PlanTest, CheapestPaddedLength) {
  struct Case {
    std::int64_t n, m;
  };
  for (Case c : {Case{13, 32}, Case{131, 384}, Case{263, 768}, Case{409, 1024},
                 Case{4099, 12288}, Case{7019, 15360}, Case{1, 1}, Case{2, 4},
                 Case{8191, 16384}}) {
    EXPECT_EQ(cheapestPaddedLength(2 * c.n - 1), c.m) << c.n;
  }
  EXPECT_EQ(largestMultipleBelow(3, 512), 384);
  EXPECT_EQ(largestMultipleBelow(15, 8192), 7680);
  EXPECT_EQ(largestMultipleBelow(3, 3), std::nullopt);
}

TEST(PlanTest, KernelPlanNamesAndString) {
  const cpu::Features features = cpu::DetectFeatures();
  auto plan = MustPlan<Complex64>(1024);
  EXPECT_EQ(plan.String(), "Plan[complex64](1024, DIT)");
  auto& s = State(plan);
  ASSERT_NE(dynamic_cast<const kernelExecutor<Complex64>*>(s.exec.get()), nullptr);
  const auto* row = registry::Registry64().Lookup(1024, features);
  if (row == nullptr) {
    EXPECT_EQ(plan.Algorithm(), "dit_fallback");
    EXPECT_EQ(s.forwardCodelet, nullptr);
  } else {
    EXPECT_EQ(plan.Algorithm(), row->Signature);
    EXPECT_EQ(s.forwardCodelet, row->Forward);
  }
  EXPECT_EQ(s.scratchLen, 1024);
  EXPECT_EQ(s.subScratchLen, 0);

  EXPECT_EQ(MustPlan<Complex128>(12).String(), "Plan[complex128](12, MixedRadix)");
  EXPECT_EQ(MustPlan<Complex128>(12).Algorithm(), "mixedradix");
  if (registry::Registry128().Lookup(2048, features) == nullptr) {
    EXPECT_EQ(MustPlan<Complex128>(2048).String(), "Plan[complex128](2048, Stockham)");
  }
}

TEST(PlanTest, StrategyNames) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "auto"},      {1, "DIT"},         {2, "Stockham"}, {3, "SixStep"},
      {4, "auto"},      {5, "Bluestein"},   {6, "Recursive"}, {7, "SplitRadix"},
      {8, "FourStep"},  {9, "MixedRadix"},  {10, "auto"},    {0xffffffff, "auto"}};
  for (auto [code, name] : cases) {
    EXPECT_EQ(strategyName(static_cast<fftypes::KernelStrategy>(code)), name) << code;
  }
}

// Forced strategies reach the kernel pair and name the plan; each still
// transforms correctly.
TYPED_TEST(PlanTypedTest, ForcedStrategies) {
  using T = TypeParam;
  struct Case {
    std::int64_t n;
    std::uint8_t strategy;
    const char* string;
  };
  const Case cases[] = {
      {1024, 2, "Stockham"},  {4096, 3, "SixStep"},   {1000, 3, "MixedRadix"},
      {512, 7, "SplitRadix"}, {256, 8, "FourStep"},   {2, 8, "DIT"},
      {64, 9, "DIT"},         {4096, 9, "Stockham"},  {12, 1, "MixedRadix"},
      {1024, 6, "Recursive"}, {12, 5, "Bluestein"},   {1, 5, "Bluestein"},
      {2, 5, "Bluestein"},    {1024, 4, "DIT"},       {1024, 200, "DIT"},
  };
  for (const Case& c : cases) {
    PlanOptions options;
    options.Strategy = c.strategy;
    auto plan = MustPlan<T>(c.n, cpu::DetectFeatures(), options);
    const std::string want = std::string("Plan[") + std::string(fftypes::TypeName<T>()) +
                             "](" + std::to_string(c.n) + ", " + c.string + ")";
    EXPECT_EQ(plan.String(), want) << int{c.strategy};
    EXPECT_TRUE(CheckPlan(plan)) << int{c.strategy};
  }
}

TYPED_TEST(PlanTypedTest, RecursivePlan) {
  using T = TypeParam;
  PlanOptions options;
  options.Strategy = 6;
  auto plan = MustPlan<T>(4096, cpu::DetectFeatures(), options);
  auto& s = State(plan);
  ASSERT_NE(dynamic_cast<const recursiveExecutor<T>*>(s.exec.get()), nullptr);
  EXPECT_EQ(plan.Algorithm(), "recursive");
  EXPECT_TRUE(CheckPlan(plan));

  // A recursive plan needs a power of two.
  auto bad = newPlanWithFeatures<T>(12, cpu::DetectFeatures(), options);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Is(ErrInvalidLength));
}

// Packed twiddles: Stockham estimates without a codelet, from 4 points on a
// generic processor, from 2^20 (single) / 2^17 (double) points with AVX2.
TEST(PlanTest, PackedTwiddlesByProcessor) {
  PlanOptions stockham;
  stockham.Strategy = 2;
  auto packed = [&](auto tag, std::int64_t n, const cpu::Features& f) {
    using T = decltype(tag);
    auto plan = MustPlan<T>(n, f, stockham);
    const auto* e = dynamic_cast<const kernelExecutor<T>*>(State(plan).exec.get());
    return e != nullptr && e->packed.has_value();
  };
  cpu::Features generic;
  const cpu::Features avx2 = cpu::testutil::AVX2FMAFeatures();
  EXPECT_TRUE(packed(Complex64{}, 4, generic));
  EXPECT_TRUE(packed(Complex128{}, 1024, generic));
  EXPECT_FALSE(packed(Complex64{}, std::int64_t{1} << 17, avx2));
  EXPECT_TRUE(packed(Complex128{}, std::int64_t{1} << 17, avx2));
  EXPECT_FALSE(packed(Complex128{}, std::int64_t{1} << 16, avx2));
  EXPECT_TRUE(packed(Complex64{}, std::int64_t{1} << 20, avx2));
  // Without a forced Stockham request 1024 points resolve to DIT: no table.
  auto plan = MustPlan<Complex64>(1024, generic);
  EXPECT_FALSE(dynamic_cast<const kernelExecutor<Complex64>*>(State(plan).exec.get())->packed);
  // The packed path transforms correctly (generic processor).
  EXPECT_TRUE(CheckPlan(MustPlan<Complex64>(4096, generic, stockham)));
  EXPECT_TRUE(CheckPlan(MustPlan<Complex128>(2048, generic, stockham)));
}

// Forward then inverse returns the input for every executor.
TYPED_TEST(PlanTypedTest, RoundTripEveryExecutor) {
  using T = TypeParam;
  PlanOptions recursive;
  recursive.Strategy = 6;
  struct Case {
    std::int64_t n;
    PlanOptions options;
  };
  for (const Case& c : {Case{1024, {}}, Case{263, {}}, Case{97, {}}, Case{2048, recursive}}) {
    auto plan = MustPlan<T>(c.n, cpu::DetectFeatures(), c.options);
    const std::vector<T> x = Noise<T>(static_cast<std::size_t>(c.n), 5);
    std::vector<T> y(x.size()), z(x.size());
    ASSERT_TRUE(plan.Forward(y, x));
    ASSERT_TRUE(plan.Inverse(z, y));
    EXPECT_LE(RelativeRMSError(std::span<const T>(z), testutil::Widen(std::span<const T>(x))),
              2 * Tolerance(plan))
        << plan.String();
  }
}

// The transform of a unit impulse at 0 is all ones (Rader: the sum for
// bin 0, x0 plus a convolution of zeros elsewhere).
TYPED_TEST(PlanTypedTest, ImpulseGivesAllOnes) {
  using T = TypeParam;
  PlanOptions bluestein;
  bluestein.Strategy = 5;
  for (const auto& [n, options] : {std::pair<std::int64_t, PlanOptions>{97, {}},
                                   {17, {}}, {113, {}}, {13, {}}, {97, bluestein}}) {
    auto plan = MustPlan<T>(n, cpu::DetectFeatures(), options);
    std::vector<T> x(static_cast<std::size_t>(n)), y(x.size());
    x[0] = T(1, 0);
    ASSERT_TRUE(plan.Forward(y, x));
    for (std::size_t k = 0; k < y.size(); ++k) {
      EXPECT_NEAR(y[k].real(), 1.0, 1e-5) << n << " bin " << k;
      EXPECT_NEAR(y[k].imag(), 0.0, 1e-5) << n << " bin " << k;
    }
  }
}

// ---------------------------------------------------------------------------
// Errors

TYPED_TEST(PlanTypedTest, InvalidLengths) {
  using T = TypeParam;
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-3},
                         std::numeric_limits<std::int64_t>::min()}) {
    auto plan = NewPlan<T>(n);
    ASSERT_FALSE(plan) << n;
    EXPECT_TRUE(plan.error().Is(ErrInvalidLength));
    EXPECT_EQ(plan.error().Message(), "ravel-fft: invalid FFT length");
  }
  // Lengths above 2^56, whose work buffers no address space holds, are
  // refused before anything is planned or allocated, whatever strategy they
  // would take (powers of two, a prime, Bluestein and smooth lengths); none
  // throws.
  const std::int64_t one = 1;
  for (std::int64_t n : {kMaxPlanLength + 1, one << 60, (one << 61) - 1, (one << 61) + 1,
                         3 * (one << 60), one << 62, std::numeric_limits<std::int64_t>::max()}) {
    std::expected<Plan<T>, base::Error> plan = base::Unexpected(ErrNilSlice);
    ASSERT_NO_THROW(plan = NewPlan<T>(n)) << n;
    ASSERT_FALSE(plan) << n;
    EXPECT_TRUE(plan.error().Is(ErrInvalidLength)) << n;
  }
}

// dst and src overlapping without being the same array: the transform of src
// as it was (the plan moves src into dst first), for every executor, both
// directions; only dst is written.
TYPED_TEST(PlanTypedTest, OverlappingArrays) {
  using T = TypeParam;
  PlanOptions recursive;
  recursive.Strategy = 6;
  struct Case {
    std::int64_t n;
    std::ptrdiff_t shift;  // dst = src + shift
    PlanOptions options;
  };
  const Case cases[] = {
      {16, 1, {}},     {1024, 1, {}},   {1024, 512, {}},  {1024, -1023, {}},
      {2048, 1, {}},   {2048, -1, {}},  {263, 1, {}},     {13, -5, {}},
      {97, 1, {}},     {360, 7, {}},    {4099, -2, {}},   {512, 3, recursive},
  };
  for (const Case& c : cases) {
    auto plan = MustPlan<T>(c.n, cpu::DetectFeatures(), c.options);
    const std::size_t n = static_cast<std::size_t>(c.n);
    const std::size_t gap = static_cast<std::size_t>(c.shift < 0 ? -c.shift : c.shift);
    for (bool inverse : {false, true}) {
      // One buffer of n + gap elements: src at the front when dst follows it.
      std::vector<T> buf = Noise<T>(n + gap, 2);
      const std::size_t srcAt = c.shift > 0 ? 0 : gap, dstAt = c.shift > 0 ? gap : 0;
      const std::vector<T> x = Noise<T>(n, 1);
      std::copy(x.begin(), x.end(), buf.begin() + static_cast<std::ptrdiff_t>(srcAt));
      const std::vector<T> before = buf;
      const std::span<T> dst(buf.data() + dstAt, n);
      const std::span<const T> src(buf.data() + srcAt, n);
      auto st = inverse ? plan.Inverse(dst, src) : plan.Forward(dst, src);
      ASSERT_TRUE(st) << c.n << " " << c.shift;
      EXPECT_LE(RelativeRMSError(std::span<const T>(dst), CachedReference(n, inverse)),
                Tolerance(plan))
          << plan.String() << " shift " << c.shift << (inverse ? " inverse" : " forward");
      for (std::size_t i = 0; i < buf.size(); ++i) {
        if (i < dstAt || i >= dstAt + n) {
          ASSERT_EQ(buf[i], before[i]) << c.n << " at " << i;
        }
      }
    }
  }
}

TYPED_TEST(PlanTypedTest, ArgumentErrors) {
  using T = TypeParam;
  auto plan = MustPlan<T>(8);
  std::vector<T> src = Noise<T>(8, 1), dst(8, T(7, 7));
  std::vector<T> shorter(7), longer(9);
  const std::vector<T> untouched = dst;
  struct Case {
    std::span<T> dst;
    std::span<const T> src;
    const base::Sentinel* want;
  };
  const Case cases[] = {
      {std::span<T>(), src, &ErrNilSlice},
      {dst, std::span<const T>(), &ErrNilSlice},
      {shorter, src, &ErrLengthMismatch},
      {longer, src, &ErrLengthMismatch},
      {dst, shorter, &ErrLengthMismatch},
      {dst, longer, &ErrLengthMismatch},
      {std::span<T>(dst.data(), 0), src, &ErrLengthMismatch},
  };
  for (const Case& c : cases) {
    for (bool inverse : {false, true}) {
      auto st = inverse ? plan.Inverse(c.dst, c.src) : plan.Forward(c.dst, c.src);
      ASSERT_FALSE(st);
      EXPECT_TRUE(st.error().Is(*c.want)) << st.error().Message();
      EXPECT_EQ(st.error().Message(), c.want->text());
    }
  }
  EXPECT_EQ(dst, untouched);
  EXPECT_EQ(ErrNilSlice.text(), "ravel-fft: nil slice");
  EXPECT_EQ(ErrLengthMismatch.text(), "ravel-fft: slice length mismatch");
  EXPECT_EQ(ErrNotImplemented.text(), "ravel-fft: not implemented");
}

TEST(PlanTest, MovedFromPlanFaults) {
  auto plan = MustPlan<Complex64>(16);
  Plan<Complex64> other = std::move(plan);
  EXPECT_EQ(other.Len(), 16);
  EXPECT_THROW((void)plan.Len(), base::Fault);  // NOLINT: use after move on purpose
}

// ---------------------------------------------------------------------------
// Codelets first, executor when a codelet refuses

TYPED_TEST(PlanTypedTest, CodeletRunsFirst) {
  using T = TypeParam;
  plantest::RegisterTestCodelets();
  auto plan = MustPlan<T>(plantest::kCountedSize);
  EXPECT_EQ(plan.Algorithm(), "test_counted");
  const long before = plantest::gCountedCalls.load();
  EXPECT_TRUE(CheckPlan(plan));
  // Four forward and four inverse calls, each answered by the codelet alone.
  EXPECT_EQ(plantest::gCountedCalls.load() - before, 4);
}

TYPED_TEST(PlanTypedTest, RefusingCodeletFallsBackToExecutor) {
  using T = TypeParam;
  plantest::RegisterTestCodelets();
  auto plan = MustPlan<T>(plantest::kRefusingSize);
  EXPECT_EQ(plan.Algorithm(), "test_refusing");
  EXPECT_TRUE(CheckPlan(plan));
}

TYPED_TEST(PlanTypedTest, PreparedCodeletTables) {
  using T = TypeParam;
  plantest::RegisterTestCodelets();
  auto plan = MustPlan<T>(plantest::kPreparedSize);
  auto& s = State(plan);
  const auto* e = dynamic_cast<const kernelExecutor<T>*>(s.exec.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(s.codeletTwiddleForward.data(), e->codeletTwiddleForward.data());
  EXPECT_EQ(s.codeletTwiddleInverse.data(), e->codeletTwiddleInverse.data());
  EXPECT_NE(s.codeletTwiddleInverse.data(), s.twiddle.data());
  EXPECT_NE(s.codeletTwiddleInverse.data(), s.codeletTwiddleForward.data());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.codeletTwiddleInverse.data()) % 64, 0u);
  // The inverse codelet is right only with its prepared (conjugated) table.
  EXPECT_TRUE(CheckPlan(plan));
  // A further plan of the length shares the prepared tables.
  auto again = MustPlan<T>(plantest::kPreparedSize);
  EXPECT_EQ(State(again).codeletTwiddleForward.data(), s.codeletTwiddleForward.data());
  EXPECT_EQ(State(again).codeletTwiddleInverse.data(), s.codeletTwiddleInverse.data());
  EXPECT_TRUE(CheckPlan(again));

  auto plain = MustPlan<T>(plantest::kPlainSize);
  EXPECT_EQ(plain.Algorithm(), "test_plain");
  EXPECT_EQ(State(plain).codeletTwiddleInverse.data(), State(plain).twiddle.data());
  EXPECT_TRUE(CheckPlan(plain));
}

// Live kernel plans of one length share the plain twiddle table, also when
// they are built on several threads at once; the table goes with the last
// of them, and a later plan computes it again, bit for bit.
TYPED_TEST(PlanTypedTest, KernelPlansOfOneLengthShareTheirTwiddleTable) {
  using T = TypeParam;
  constexpr std::int64_t n = 4096;
  std::vector<T> values;
  {
    auto a = MustPlan<T>(n);
    const T* table = State(a).twiddle.data();
    values.assign(State(a).twiddle.begin(), State(a).twiddle.end());
    const auto plain = math::ComputeTwiddleFactors<T>(n);
    EXPECT_EQ(values, std::vector<T>(plain.span().begin(), plain.span().end()));
    std::vector<const T*> seen(4, nullptr);
    std::vector<std::thread> builders;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      builders.emplace_back([&seen, i] {
        auto p = MustPlan<T>(n);
        seen[i] = State(p).twiddle.data();
      });
    }
    for (auto& t : builders) t.join();
    for (const T* p : seen) EXPECT_EQ(p, table);
    auto b = MustPlan<T>(n);
    EXPECT_EQ(State(b).twiddle.data(), table);
    EXPECT_TRUE(CheckPlan(b));
  }
  auto c = MustPlan<T>(n);
  EXPECT_EQ(std::vector<T>(State(c).twiddle.begin(), State(c).twiddle.end()), values);
  EXPECT_TRUE(CheckPlan(c));
}

// A Bluestein plan binds the registry's pair of its padded length when the
// pair passes the probe, and does without it when it refuses.
TYPED_TEST(PlanTypedTest, BluesteinSubTransform) {
  using T = TypeParam;
  plantest::RegisterTestCodelets();
  // Padded to the counted test pair's size.
  auto plan = MustPlan<T>(plantest::kBluesteinCountedLength);
  const auto* e = dynamic_cast<const bluesteinExecutor<T>*>(State(plan).exec.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m, plantest::kCountedSize);
  ASSERT_TRUE(e->tables.sub.has_value());
  EXPECT_EQ(e->tables.sub->Forward, &plantest::CountedForward<T>);
  const long before = plantest::gCountedCalls.load();
  EXPECT_TRUE(CheckPlan(plan));
  // Four transforms, each one convolution of two sub-transforms.
  EXPECT_EQ(plantest::gCountedCalls.load() - before, 8);

  // Padded to the refusing test pair's size.
  auto refused = MustPlan<T>(plantest::kBluesteinRefusingLength);
  const auto* r = dynamic_cast<const bluesteinExecutor<T>*>(State(refused).exec.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->m, plantest::kRefusingSize);
  EXPECT_FALSE(r->tables.sub.has_value());
  EXPECT_EQ(r->tables.bitrev.size(), static_cast<std::size_t>(plantest::kRefusingSize));
  EXPECT_TRUE(CheckPlan(refused));
}

// ---------------------------------------------------------------------------
// Scratch: the cache and plan-owned buffers

TEST(PlanTest, ScratchCacheResidentFirstThenPool) {
  residentCache<Complex64> cache(16, 4);
  auto a = cache.get();  // empty cache: a new set
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->scratch.size(), 16u);
  EXPECT_EQ(a->subScratch.size(), 4u);
  auto b = cache.get();
  scratchSet<Complex64>* first = a.get();
  cache.put(std::move(a));  // returned first: resident
  cache.put(std::move(b));  // then: pooled
  EXPECT_EQ(cache.residentForTesting(), first);
  EXPECT_EQ(cache.pooledForTesting(), 1u);
  auto c = cache.get();
  EXPECT_EQ(c.get(), first);
  auto d = cache.get();
  EXPECT_EQ(cache.pooledForTesting(), 0u);
  cache.put(std::move(c));
  cache.put(std::move(d));
}

TEST(PlanTest, SingleCallerKeepsTheResidentSet) {
  auto plan = MustPlan<Complex64>(263);
  auto& s = State(plan);
  const scratchSet<Complex64>* resident = s.scratchPool.residentForTesting();
  ASSERT_NE(resident, nullptr);
  EXPECT_EQ(resident->scratch.size(), 768u);
  EXPECT_EQ(resident->subScratch.size(), static_cast<std::size_t>(s.subScratchLen));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(resident->scratch.data()) % 64, 0u);
  std::vector<Complex64> x = Noise<Complex64>(263, 1), y(263);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(plan.Forward(y, x));
  EXPECT_EQ(s.scratchPool.residentForTesting(), resident);
  EXPECT_EQ(s.scratchPool.pooledForTesting(), 0u);
}

// A scratch set goes back to the cache even when the transform throws.
TEST(PlanTest, ScratchReturnsWhenTransformFaults) {
  auto plan = MustPlan<Complex64>(64, cpu::Features{});
  auto& s = State(plan);
  const scratchSet<Complex64>* resident = s.scratchPool.residentForTesting();
  // Break the plan: a kernel pair that refuses everything (bound for 64
  // points with no routine).
  auto* e = const_cast<kernelExecutor<Complex64>*>(
      dynamic_cast<const kernelExecutor<Complex64>*>(s.exec.get()));
  ASSERT_NE(e, nullptr);
  e->forwardCodelet = nullptr;
  s.forwardCodelet = nullptr;
  e->forwardKernel = fft::BoundKernel<Complex64>(64);
  std::vector<Complex64> x(64), y(64);
  try {
    (void)plan.Forward(y, x);
    FAIL() << "no fault";
  } catch (const base::Fault& f) {
    EXPECT_STREQ(f.what(), "ravelfft: internal error: bound forward kernel rejected size 64");
  }
  EXPECT_EQ(s.scratchPool.residentForTesting(), resident);
  e->inverseCodelet = nullptr;
  s.inverseCodelet = nullptr;
  e->inverseKernel = fft::BoundKernel<Complex64>(64);
  EXPECT_THROW((void)plan.Inverse(y, x), base::Fault);
}

TEST(PlanTest, PlanOwnedBuffersAndReset) {
  auto plan = MustPlan<Complex128>(256);
  auto& s = State(plan);
  const scratchSet<Complex128>* resident = s.scratchPool.residentForTesting();
  s.scratch = memory::AllocAligned<Complex128>(256);
  s.stridedScratch = memory::AllocAligned<Complex128>(256);
  s.subScratch = memory::AllocAligned<Complex128>(4);
  for (auto* buf : {&s.scratch, &s.stridedScratch, &s.subScratch}) {
    for (auto& v : *buf) v = Complex128(3, 4);
  }
  EXPECT_TRUE(CheckPlan(plan));
  // The calls used the plan's buffers, not the cache.
  EXPECT_EQ(s.scratchPool.residentForTesting(), resident);
  plan.Reset();
  for (auto* buf : {&s.scratch, &s.stridedScratch, &s.subScratch}) {
    for (auto& v : *buf) EXPECT_EQ(v, Complex128(0, 0));
  }
}

// ---------------------------------------------------------------------------
// Concurrency

template <class T>
class PlanConcurrentTest : public ::testing::Test {};
TYPED_TEST_SUITE(PlanConcurrentTest, ElementTypes);

// Two threads transform with one plan at the same time, for every kind of
// executor; both get correct results and every scratch set comes back.
TYPED_TEST(PlanConcurrentTest, TwoThreadsOnOnePlan) {
  using T = TypeParam;
  PlanOptions recursive;
  recursive.Strategy = 6;
  struct Case {
    std::int64_t n;
    PlanOptions options;
  };
  for (const Case& c :
       {Case{1024, {}}, Case{263, {}}, Case{97, {}}, Case{360, {}}, Case{512, recursive}}) {
    auto plan = MustPlan<T>(c.n, cpu::DetectFeatures(), c.options);
    const std::size_t n = static_cast<std::size_t>(c.n);
    const std::vector<T> x = Noise<T>(n, 1);
    const auto& want = CachedReference(n, false);
    const auto& wantInv = CachedReference(n, true);
    const long double tol = Tolerance(plan);
    std::barrier sync(2);
    std::atomic<int> failures{0};
    auto worker = [&](bool inverse) {
      std::vector<T> dst(n);
      sync.arrive_and_wait();
      for (int i = 0; i < 50; ++i) {
        auto st = inverse ? plan.Inverse(dst, x) : plan.Forward(dst, x);
        if (!st || RelativeRMSError(std::span<const T>(dst), inverse ? wantInv : want) > tol) {
          failures.fetch_add(1);
        }
      }
    };
    std::thread a(worker, false), b(worker, true);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0) << plan.String();
    auto& s = State(plan);
    EXPECT_NE(s.scratchPool.residentForTesting(), nullptr);
    EXPECT_LE(s.scratchPool.pooledForTesting(), 1u);
  }
}

// Plans may be built on several threads at once (they share the bit-reversal
// cache, the registry and the engines' pools).
TYPED_TEST(PlanConcurrentTest, ConstructionOnSeveralThreads) {
  using T = TypeParam;
  const std::int64_t lengths[] = {4096, 1000, 263, 97, 131072, 12};
  std::atomic<int> failures{0};
  std::barrier sync(4);
  auto worker = [&](int id) {
    sync.arrive_and_wait();
    for (int i = 0; i < 6; ++i) {
      const std::int64_t n = lengths[(i + id) % 6];
      auto plan = NewPlan<T>(n);
      if (!plan) {
        failures.fetch_add(1);
        continue;
      }
      std::vector<T> x(static_cast<std::size_t>(n)), y(x.size());
      x[0] = T(1, 0);
      if (!plan->Forward(y, x) || std::abs(y.back() - T(1, 0)) > 1e-4) failures.fetch_add(1);
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < 4; ++id) threads.emplace_back(worker, id);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// Threads building plans of the same new lengths at once race on the first
// use of every process-wide table (stage and leaf twiddles, prepared leaf
// tables, bit-reversal tables): each thread's plans then give the very bits
// of a plan built after them, in both directions.
TYPED_TEST(PlanConcurrentTest, FirstUsesOfTheSharedTablesOnManyThreads) {
  using T = TypeParam;
  constexpr int kThreads = 4;
  const std::int64_t lengths[] = {60, 97, 1000, 2310, 4099, 7001, 12288, 1920};
  constexpr std::size_t kLengths = std::size(lengths);
  std::vector<std::vector<std::vector<T>>> got(kThreads, std::vector<std::vector<T>>(kLengths));
  std::barrier sync(kThreads);
  auto worker = [&](int id) {
    sync.arrive_and_wait();
    for (std::size_t i = 0; i < kLengths; ++i) {
      const std::size_t at = (i + static_cast<std::size_t>(id)) % kLengths;
      const std::size_t n = static_cast<std::size_t>(lengths[at]);
      auto plan = NewPlan<T>(lengths[at]);
      if (!plan) continue;
      const std::vector<T> x = Noise<T>(n, 5);
      std::vector<T> y(n), z(n);
      if (plan->Forward(y, x) && plan->Inverse(z, y)) {
        y.insert(y.end(), z.begin(), z.end());
        got[static_cast<std::size_t>(id)][at] = std::move(y);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id) threads.emplace_back(worker, id);
  for (std::thread& t : threads) t.join();
  for (std::size_t at = 0; at < kLengths; ++at) {
    const std::size_t n = static_cast<std::size_t>(lengths[at]);
    auto plan = MustPlan<T>(lengths[at]);
    const std::vector<T> x = Noise<T>(n, 5);
    std::vector<T> want(n), back(n);
    ASSERT_TRUE(plan.Forward(want, x) && plan.Inverse(back, want));
    want.insert(want.end(), back.begin(), back.end());
    for (int id = 0; id < kThreads; ++id) {
      const std::vector<T>& g = got[static_cast<std::size_t>(id)][at];
      EXPECT_TRUE(g.size() == want.size() &&
                  std::memcmp(g.data(), want.data(), want.size() * sizeof(T)) == 0)
          << lengths[at] << " thread " << id;
    }
  }
}

}  // namespace
}  // namespace ravel::fft
