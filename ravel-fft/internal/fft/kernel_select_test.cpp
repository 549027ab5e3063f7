#include "ravel-fft/internal/fft/kernel_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/testutil/sweep.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fft/kernel_chains_testing.h"
#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/internal/fft/simd_fakes_testing.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/kernels/four_step.h"
#include "ravel-fft/internal/kernels/six_step.h"
#include "ravel-fft/internal/kernels/split_radix.h"
#include "ravel-fft/internal/kernels/stockham.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::fft {
namespace {

using chaintest::ChainFor;
using chaintest::GenericAVX2Single;
using chaintest::kAVX2Chains128;
using chaintest::kAVX2Chains64;
using chaintest::kGenericAVX2Double;
using chaintest::kGenericSSE3;
using chaintest::kSSE3Chains64;
using chaintest::Names;
using simdfakes::Inverted;
using simdfakes::IsFakeResult;
using simdfakes::RecordingKernels;
using simdfakes::RunOn;
using testutil::LongComplex;
using KS = KernelStrategy;

Names Concat(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

template <Complex T>
Kernels<T> AutoPair(KS s) {
  if constexpr (std::same_as<T, Complex64>) {
    return autoKernelComplex64(s);
  } else {
    return autoKernelComplex128(s);
  }
}

// FeatureSet(name): one of the named sets, or "avx512_no_fma" (AVX-512 and
// AVX2 without FMA).
cpu::Features FeatureSet(const std::string& name) {
  for (const auto& f : cpu::testutil::AllFeatureSets()) {
    if (f.name == name) return f.features;
  }
  EXPECT_EQ(name, "avx512_no_fma");
  cpu::Features f = cpu::testutil::AVX2NoFMAFeatures();
  f.HasAVX512 = true;
  return f;
}

// ---------------------------------------------------------------------------
// Tier selection. With every SIMD kernel a recording fake that declines, the
// first kernel called names the tier; whatever the tier, the auto kernel
// then does the transform.

struct TierCase {
  std::string features;
  KS strategy;
  std::size_t n;
  std::string firstKernel;  // forward name; empty: no kernel is called
};

template <Complex T>
void CheckTiers(const std::vector<TierCase>& cases) {
  for (const auto& c : cases) {
    for (bool inverse : {false, true}) {
      RecordingKernels rec;
      const BoundKernels<T> pair = BindKernelsWithStrategy<T>(static_cast<std::int64_t>(c.n),
                                                              c.strategy, FeatureSet(c.features));
      EXPECT_TRUE(
          testutil::CheckTransform<T>(inverse ? pair.Inverse : pair.Forward, c.n, inverse, false));
      const std::string what = c.features + " strategy " +
                               std::to_string(static_cast<unsigned>(c.strategy)) +
                               " n=" + std::to_string(c.n);
      if (c.firstKernel.empty()) {
        EXPECT_TRUE(rec.Calls().empty()) << what << ": " << rec.Calls()[0].name;
      } else {
        ASSERT_FALSE(rec.Calls().empty()) << what;
        EXPECT_EQ(rec.Calls()[0].name, inverse ? Inverted({c.firstKernel})[0] : c.firstKernel)
            << what;
      }
    }
  }
}

TEST(KernelSelectTest, SinglePrecisionTakesTheFirstTierWhoseGateHolds) {
  CheckTiers<Complex64>({
      {"generic_forced", KS::kAuto, 64, ""},
      {"generic_forced", KS::kDIT, 2048, ""},
      // SSE2 alone serves auto and DIT for every power of two, unresolved.
      {"sse2", KS::kAuto, 2048, "ForwardSSE2Complex64Asm"},
      {"sse2", KS::kDIT, 64, "ForwardSSE2Complex64Asm"},
      {"sse2", KS::kStockham, 64, ""},
      {"sse2", KS::kSixStep, 256, ""},
      // SSE3 serves every strategy.
      {"sse3", KS::kAuto, 64, "ForwardSSE3Size64Radix4Complex64Asm"},
      {"sse3", KS::kStockham, 64, "ForwardSSE3Complex64Asm"},
      {"sse3", KS::kSplitRadix, 64, "ForwardSSE3Complex64Asm"},
      // AVX2 without FMA gates neither AVX2 nor AVX-512.
      {"avx2_no_fma", KS::kAuto, 64, "ForwardSSE3Size64Radix4Complex64Asm"},
      {"avx512_no_fma", KS::kAuto, 64, "ForwardSSE3Size64Radix4Complex64Asm"},
      {"avx2_fma", KS::kAuto, 64, "ForwardAVX2Size64Radix4Complex64Asm"},
      {"avx2_fma", KS::kAuto, 4096, "ForwardAVX2StockhamComplex64Asm"},
      {"avx2_fma", KS::kSixStep, 256, ""},
      {"avx512", KS::kAuto, 64, "ForwardAVX2Size64Radix4Complex64Asm"},
      {"avx512", KS::kAuto, 4096, "ForwardAVX512Complex64Asm"},
      {"avx512", KS::kFourStep, 4096, ""},
      // Lengths that are not powers of two: every tier declines at once and
      // the mixed-radix engine does the work.
      {"avx512", KS::kAuto, 12, ""},
      {"sse3", KS::kAuto, 12, ""},
      {"sse2", KS::kDIT, 12, ""},
  });
}

TEST(KernelSelectTest, DoublePrecisionTakesTheFirstTierWhoseGateHolds) {
  CheckTiers<Complex128>({
      {"generic_forced", KS::kAuto, 64, ""},
      // No SSE3 tier in double precision, and the SSE2 tier's kernels answer
      // false for every call: below AVX2 the auto kernel alone.
      {"sse2", KS::kAuto, 64, ""},
      {"sse3", KS::kAuto, 64, ""},
      {"sse3", KS::kDIT, 4096, ""},
      {"sse3", KS::kStockham, 64, ""},
      {"avx2_no_fma", KS::kDIT, 64, ""},
      {"avx2_fma", KS::kAuto, 64, "ForwardAVX2Size64Radix4Complex128Asm"},
      {"avx2_fma", KS::kStockham, 64, "ForwardAVX2StockhamComplex128Asm"},
      {"avx512", KS::kAuto, 1024, "ForwardAVX512Complex128Asm"},
      {"avx512", KS::kAuto, 64, "ForwardAVX2Size64Radix4Complex128Asm"},
      {"avx512", KS::kAuto, 12, ""},
  });
}

TEST(KernelSelectTest, ForceGenericMeansTheAutoPairAlone) {
  for (const auto& set : cpu::testutil::AllFeatureSets()) {
    cpu::Features f = set.features;
    f.ForceGeneric = true;
    for (KS s : {KS::kAuto, KS::kDIT, KS::kStockham}) {
      const auto pair = SelectKernelsWithStrategy<Complex64>(s, f);
      RecordingKernels rec;
      for (std::size_t n : {4, 64, 1024, 4096}) EXPECT_TRUE(RunOn<Complex64>(pair.Forward, n).ok);
      EXPECT_TRUE(rec.Calls().empty()) << set.name;
    }
  }
}

// A plan passes cpu::DetectFeatures(), so the features override steers the
// tier; the flags are read once, when the pair is made, never per call.
TEST(KernelSelectTest, FeaturesAreReadAtSelectionOnly) {
  {
    cpu::ScopedFeaturesForTesting scope(FeatureSet("sse2"));
    const auto pair = SelectKernelsWithStrategy<Complex64>(KS::kAuto, cpu::DetectFeatures());
    cpu::ScopedFeaturesForTesting later(FeatureSet("avx512"));
    RecordingKernels rec;
    EXPECT_TRUE(RunOn<Complex64>(pair.Forward, 4096).ok);
    EXPECT_EQ(rec.Names(), std::vector<std::string>{"ForwardSSE2Complex64Asm"});
  }
  {
    cpu::ScopedFeaturesForTesting scope(FeatureSet("avx512"));
    const auto pair = SelectKernelsWithStrategy<Complex128>(KS::kAuto, cpu::DetectFeatures());
    cpu::ScopedFeaturesForTesting later(FeatureSet("generic_forced"));
    RecordingKernels rec;
    EXPECT_TRUE(RunOn<Complex128>(pair.Inverse, 4096).ok);
    ASSERT_FALSE(rec.Calls().empty());
    EXPECT_EQ(rec.Calls()[0].name, "InverseAVX512Complex128Asm");
  }
}

// A tier routine that accepts gives the pair's result; the auto kernel does
// not run after it.
TEST(KernelSelectTest, AcceptingTierKernelIsTheResult) {
  const auto pair = SelectKernelsWithStrategy<Complex64>(KS::kAuto, FeatureSet("avx2_fma"));
  RecordingKernels rec({"InverseAVX2Size64Radix2Complex64Asm"});
  const auto r = RunOn<Complex64>(pair.Inverse, 64);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(IsFakeResult(r.dst));
  EXPECT_EQ(rec.Names(), (std::vector<std::string>{"InverseAVX2Size64Radix4Complex64Asm",
                                                   "InverseAVX2Size64Radix2Complex64Asm"}));
}

// Lengths no layer handles give false on every processor, both precisions.
TEST(KernelSelectTest, UnhandledLengthsGiveFalse) {
  const cpu::testutil::FeatureSetSplit sets = cpu::testutil::RunnableFeatureSets();
  cpu::testutil::ReportSkipped(sets);
  for (const auto& set : sets.runnable) {
    for (KS s : {KS::kAuto, KS::kDIT, KS::kStockham, KS::kMixedRadix}) {
      const auto p64 = SelectKernelsWithStrategy<Complex64>(s, set.features);
      const auto p128 = SelectKernelsWithStrategy<Complex128>(s, set.features);
      for (std::size_t n : {0, 13, 26, 153, 17 * 64}) {
        const auto a = RunOn<Complex64>(p64.Forward, n);
        const auto b = RunOn<Complex128>(p128.Inverse, n);
        EXPECT_FALSE(a.ok) << set.name << " n=" << n;
        EXPECT_FALSE(b.ok) << set.name << " n=" << n;
        EXPECT_TRUE(a.clean && b.clean) << set.name << " n=" << n;
      }
    }
  }
}

// On every processor level this processor can run, the selected pair
// transforms correctly.
TEST(KernelSelectTest, EveryLevelTransformsCorrectly) {
  // A quick sweep takes every fifth pair of set and strategy: each set and
  // each strategy at least once.
  std::size_t pairIndex = 0;
  const cpu::testutil::FeatureSetSplit sets = cpu::testutil::RunnableFeatureSets();
  cpu::testutil::ReportSkipped(sets);
  for (const auto& set : sets.runnable) {
    for (KS s : {KS::kAuto, KS::kDIT, KS::kStockham, KS::kSixStep, KS::kSplitRadix, KS::kFourStep,
                 KS::kBluestein}) {
      if (!base::testutil::Sampled(pairIndex++, 5)) continue;
      const auto p64 = SelectKernelsWithStrategy<Complex64>(s, set.features);
      const auto p128 = SelectKernelsWithStrategy<Complex128>(s, set.features);
      for (std::size_t n : {1, 2, 4, 8, 12, 16, 60, 64, 256, 1024, 2048, 4096}) {
        SCOPED_TRACE(set.name + " strategy " + std::to_string(static_cast<unsigned>(s)));
        EXPECT_TRUE(testutil::CheckTransform<Complex64>(p64.Forward, n, false, n % 3 == 0));
        EXPECT_TRUE(testutil::CheckTransform<Complex64>(p64.Inverse, n, true, n % 3 != 0));
        EXPECT_TRUE(testutil::CheckTransform<Complex128>(p128.Forward, n, false, n % 3 != 0));
        EXPECT_TRUE(testutil::CheckTransform<Complex128>(p128.Inverse, n, true, n % 3 == 0));
      }
    }
  }
}

TEST(KernelSelectTest, SIMDTierServesAutoAndDITOnly) {
  EXPECT_TRUE(simdTierServesStrategy(KS::kAuto));
  EXPECT_TRUE(simdTierServesStrategy(KS::kDIT));
  for (std::uint32_t s = 2; s < 12; ++s) EXPECT_FALSE(simdTierServesStrategy(KS{s})) << s;
}

// ---------------------------------------------------------------------------
// BoundKernel

TEST(BoundKernelTest, RunsItsStepsInOrderUntilOneAccepts) {
  static std::vector<int> calls;
  static std::vector<std::size_t> tableSizes;
  calls.clear();
  using S = std::span<Complex128>;
  using C = std::span<const Complex128>;
  const CodeletFunc<Complex128> decline = [](S, C, C, S) {
    calls.push_back(1);
    return false;
  };
  const CodeletFunc<Complex128> accept = [](S dst, C, C, S) {
    calls.push_back(2);
    dst[0] = Complex128(5, 0);
    return true;
  };
  const simdTableKernelFunc<Complex128> withTable = [](S, C, C, S,
                                                       std::span<const std::int64_t> t) {
    calls.push_back(3);
    tableSizes.push_back(t.size());
    return false;
  };
  const std::vector<std::int64_t> table(4);
  BoundKernel<Complex128> k(4);
  k.Add(decline);
  k.Add(withTable, table);
  k.Add(nullptr);  // ignored
  k.Add(decline);  // already bound: answers the same again, so not added
  k.Add(accept);
  EXPECT_EQ(k.Steps().size(), 3u);
  std::vector<Complex128> buf(4);
  EXPECT_TRUE(k(buf, buf, buf, buf));
  EXPECT_EQ(calls, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(tableSizes, std::vector<std::size_t>{4});
  EXPECT_EQ(buf[0], Complex128(5, 0));

  // Another length, and an unbound routine: false without a call.
  calls.clear();
  std::vector<Complex128> other(8);
  EXPECT_FALSE(k(other, other, other, other));
  EXPECT_FALSE(BoundKernel<Complex128>()(buf, buf, buf, buf));
  EXPECT_TRUE(calls.empty());
}

// ---------------------------------------------------------------------------
// The auto kernel's choice of routine: its output is bit for bit that of the
// routine the resolved strategy names, and differs from the routine a wrong
// choice would have run.

enum class Routine { kDIT, kStockham, kSixStep, kSplitRadix, kFourStep, kMixedRadix };

template <Complex T>
CodeletFunc<T> RoutineOf(Routine r, bool inverse) {
  if constexpr (std::same_as<T, Complex64>) {
    switch (r) {
      case Routine::kDIT:
        return inverse ? kernels::InverseDITComplex64 : kernels::ForwardDITComplex64;
      case Routine::kStockham:
        return inverse ? kernels::InverseStockhamComplex64 : kernels::ForwardStockhamComplex64;
      case Routine::kSixStep:
        return inverse ? kernels::InverseSixStepComplex64 : kernels::ForwardSixStepComplex64;
      case Routine::kSplitRadix:
        return inverse ? kernels::InverseSplitRadixComplex64 : kernels::ForwardSplitRadixComplex64;
      case Routine::kFourStep:
        return inverse ? kernels::InverseFourStepComplex64 : kernels::ForwardFourStepComplex64;
      case Routine::kMixedRadix:
        return inverse ? inverseMixedRadixComplex64 : forwardMixedRadixComplex64;
    }
  } else {
    switch (r) {
      case Routine::kDIT:
        return inverse ? kernels::InverseDITComplex128 : kernels::ForwardDITComplex128;
      case Routine::kStockham:
        return inverse ? kernels::InverseStockhamComplex128 : kernels::ForwardStockhamComplex128;
      case Routine::kSixStep:
        return inverse ? kernels::InverseSixStepComplex128 : kernels::ForwardSixStepComplex128;
      case Routine::kSplitRadix:
        return inverse ? kernels::InverseSplitRadixComplex128
                       : kernels::ForwardSplitRadixComplex128;
      case Routine::kFourStep:
        return inverse ? kernels::InverseFourStepComplex128 : kernels::ForwardFourStepComplex128;
      case Routine::kMixedRadix:
        return inverse ? inverseMixedRadixComplex128 : forwardMixedRadixComplex128;
    }
  }
  return nullptr;
}

template <Complex T>
std::vector<T> Output(const Kernel<T>& fn, std::size_t n, bool* ok) {
  const auto r = RunOn<T>(fn, n);
  *ok = r.ok;
  return r.dst;
}

template <Complex T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

struct DispatchCase {
  KS strategy;
  std::size_t n;
  Routine want;
  Routine wrong;  // what a mistaken choice would run instead
};

template <class T>
class AutoKernelTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(AutoKernelTest, ElementTypes);

TYPED_TEST(AutoKernelTest, RunsTheRoutineOfTheResolvedStrategy) {
  using T = TypeParam;
  const std::vector<DispatchCase> cases = {
      {KS::kAuto, 1024, Routine::kDIT, Routine::kStockham},
      {KS::kAuto, 2048, Routine::kStockham, Routine::kDIT},
      {KS::kDIT, 4096, Routine::kDIT, Routine::kStockham},
      {KS::kStockham, 64, Routine::kStockham, Routine::kDIT},
      {KS::kSixStep, 256, Routine::kSixStep, Routine::kDIT},
      {KS::kSixStep, 4096, Routine::kSixStep, Routine::kDIT},
      {KS::kSixStep, 512, Routine::kDIT, Routine::kStockham},   // not a square
      {KS::kSixStep, 8192, Routine::kStockham, Routine::kDIT},  // not a square
      {KS::kSplitRadix, 64, Routine::kSplitRadix, Routine::kDIT},
      {KS::kSplitRadix, 4096, Routine::kSplitRadix, Routine::kStockham},
      {KS::kFourStep, 64, Routine::kFourStep, Routine::kDIT},
      {KS::kFourStep, 4096, Routine::kFourStep, Routine::kStockham},
      {KS::kMixedRadix, 256, Routine::kDIT, Routine::kStockham},
      {KS::kMixedRadix, 4096, Routine::kStockham, Routine::kDIT},
      {KS::kBluestein, 64, Routine::kStockham, Routine::kDIT},
      {KS::kRecursive, 64, Routine::kStockham, Routine::kDIT},
      {KS{4}, 64, Routine::kStockham, Routine::kDIT},
      {KS{77}, 64, Routine::kStockham, Routine::kDIT},
      // Not powers of two: the mixed-radix engine, whatever the request.
      {KS::kAuto, 12, Routine::kMixedRadix, Routine::kDIT},
      {KS::kDIT, 60, Routine::kMixedRadix, Routine::kDIT},
      {KS::kBluestein, 1000, Routine::kMixedRadix, Routine::kDIT},
  };
  for (const auto& c : cases) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE("strategy " + std::to_string(static_cast<unsigned>(c.strategy)) +
                   " n=" + std::to_string(c.n) + (inverse ? " inverse" : ""));
      const auto pair = AutoPair<T>(c.strategy);
      bool okAuto = false, okWant = false, okWrong = false;
      const auto got = Output<T>(inverse ? pair.Inverse : pair.Forward, c.n, &okAuto);
      const auto want = Output<T>(RoutineOf<T>(c.want, inverse), c.n, &okWant);
      const auto wrong = Output<T>(RoutineOf<T>(c.wrong, inverse), c.n, &okWrong);
      ASSERT_TRUE(okAuto);
      ASSERT_TRUE(okWant);
      EXPECT_TRUE(SameBits(got, want));
      if (okWrong) {
        EXPECT_FALSE(SameBits(got, wrong)) << "the case does not discriminate";
      }
    }
  }
}

// Small lengths with their fixed answers.
TYPED_TEST(AutoKernelTest, SmallLengths) {
  using T = TypeParam;
  for (KS s : {KS::kAuto, KS::kDIT, KS::kStockham, KS::kSixStep, KS::kSplitRadix, KS::kFourStep,
               KS::kMixedRadix}) {
    const auto pair = AutoPair<T>(s);
    // Length 0 counts as neither a power of two nor 11-smooth.
    EXPECT_FALSE(RunOn<T>(pair.Forward, 0).ok);
    EXPECT_FALSE(RunOn<T>(pair.Inverse, 0).ok);
    for (std::size_t n : {1, 2, 3}) {
      EXPECT_TRUE(testutil::CheckTransform<T>(pair.Forward, n, false, false));
      EXPECT_TRUE(testutil::CheckTransform<T>(pair.Inverse, n, true, true));
    }
    EXPECT_FALSE(RunOn<T>(pair.Forward, 13).ok);
    EXPECT_FALSE(RunOn<T>(pair.Inverse, 13).ok);
  }
}

// ---------------------------------------------------------------------------
// Accuracy against the long-double reference DFT.

bool Smooth(std::size_t n) {
  for (std::size_t p : {2, 3, 5, 7, 11}) {
    while (n % p == 0) n /= p;
  }
  return n == 1;
}

// WarmReferences(lengths): computes the cached naive forward references of
// CheckTransform for these lengths on several threads, so the sweep below
// pays for them in wall time once, not n^2 per length in turn.
void WarmReferences(const std::vector<std::size_t>& lengths) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t j = next.fetch_add(1); j < lengths.size(); j = next.fetch_add(1)) {
      testutil::NoiseReference(lengths[lengths.size() - 1 - j], false, 1);
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
}

// CheckInverse(fn, n, inPlace): the inverse transform of Noise(n, 1) against
// the long-double forward reference read backwards: the scaled inverse DFT
// of x at k is X[(n - k) mod n] / n. Out of place, src must stay unchanged
// and nothing beyond n be written.
template <Complex T>
::testing::AssertionResult CheckInverse(const Kernel<T>& fn, std::size_t n, bool inPlace) {
  const auto& forward = testutil::NoiseReference(n, false, 1);
  std::vector<LongComplex> want(n);
  const long double scale = 1.0L / static_cast<long double>(n);
  for (std::size_t k = 0; k < n; ++k) {
    const LongComplex v = forward[(n - k) % n];
    want[k] = LongComplex(v.real() * scale, v.imag() * scale);
  }
  const std::vector<T> x = testutil::Noise<T>(n, 1);
  const auto table = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(n));
  std::vector<T> scratch(n);
  const T marker(7, -7);
  std::vector<T> src = x, dst(n + 2, marker);
  bool ok = false;
  if (inPlace) {
    ok = fn(src, src, table.span(), scratch);
    dst.assign(src.begin(), src.end());
  } else {
    ok = fn(dst, src, table.span(), scratch);
    if (src != x) return ::testing::AssertionFailure() << "n=" << n << ": src was changed";
    if (dst[n] != marker || dst[n + 1] != marker) {
      return ::testing::AssertionFailure() << "n=" << n << ": dst beyond n was written";
    }
    dst.resize(n);
  }
  if (!ok) return ::testing::AssertionFailure() << "n=" << n << ": the inverse refused";
  const long double err = testutil::RelativeRMSError(std::span<const T>(dst), want);
  if (!(err <= testutil::RMSTolerance<T>(n))) {
    return ::testing::AssertionFailure()
           << "n=" << n << " inverse: relative RMS error " << static_cast<double>(err);
  }
  return ::testing::AssertionSuccess();
}

TYPED_TEST(AutoKernelTest, EverySmoothLengthUpTo4096MatchesTheReference) {
  using T = TypeParam;
  const auto pair = AutoPair<T>(KS::kAuto);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1, i = 0; n <= 4096; ++n) {
    if (Smooth(n) && base::testutil::Sampled(i++)) lengths.push_back(n);
  }
  WarmReferences(lengths);
  for (std::size_t n : lengths) {
    const bool inPlace = n % 2 == 0;
    EXPECT_TRUE(testutil::CheckTransform<T>(pair.Forward, n, false, inPlace));
    EXPECT_TRUE(CheckInverse<T>(pair.Inverse, n, !inPlace));
  }
}

TYPED_TEST(AutoKernelTest, PowersOfTwoMatchTheReferenceForEveryStrategy) {
  using T = TypeParam;
  for (KS s : {KS::kAuto, KS::kSplitRadix, KS::kSixStep, KS::kFourStep}) {
    SCOPED_TRACE("strategy " + std::to_string(static_cast<unsigned>(s)));
    const auto pair = AutoPair<T>(s);
    // A quick sweep: 1, 32, 1024 and 32768 points.
    for (std::size_t n = 1, i = 0; n <= 65536; n *= 2, ++i) {
      if (!base::testutil::Sampled(i, 5)) continue;
      for (bool inPlace : {false, true}) {
        EXPECT_TRUE(testutil::CheckTransform<T>(pair.Forward, n, false, inPlace));
        EXPECT_TRUE(testutil::CheckTransform<T>(pair.Inverse, n, true, inPlace));
      }
    }
  }
}

// UnitRoots(n, inverse): exp(-+2 pi i j/n) for j < n in long double. n is a
// multiple of 4 here: the first quarter comes from cosl/sinl, the rest by
// exact quarter turns.
std::vector<LongComplex> UnitRoots(std::size_t n, bool inverse) {
  std::vector<LongComplex> roots(n);
  const std::size_t quarter = n / 4;
  const long double twoPi = 2.0L * std::numbers::pi_v<long double>;
  for (std::size_t j = 0; j < quarter; ++j) {
    const long double a = twoPi * static_cast<long double>(j) / static_cast<long double>(n);
    const long double c = std::cos(a), s = std::sin(a);
    roots[j] = LongComplex(c, -s);
    roots[j + quarter] = LongComplex(-s, -c);
    roots[j + 2 * quarter] = LongComplex(-c, s);
    roots[j + 3 * quarter] = LongComplex(s, c);
  }
  if (inverse) {
    for (auto& w : roots) w = LongComplex(w.real(), -w.imag());
  }
  return roots;
}

// FactoredReference(x, inverse): the DFT of x in long double, for n = q * m
// with m the largest power of two dividing n: the q interleaved m-point
// subsequences by the long-double radix-2 reference, combined by direct sums
// over q (n*q operations instead of n*n).
std::vector<LongComplex> FactoredReference(std::span<const Complex128> x, bool inverse) {
  const std::size_t n = x.size();
  const std::size_t m = n & (~n + 1);
  const std::size_t q = n / m;
  const std::vector<LongComplex> roots = UnitRoots(n, inverse);
  std::vector<LongComplex> out(n);
  std::vector<LongComplex> column(m);
  for (std::size_t r = 0; r < q; ++r) {
    for (std::size_t t = 0; t < m; ++t) {
      column[t] = LongComplex(x[q * t + r].real(), x[q * t + r].imag());
    }
    const auto part = testutil::ReferenceFFT(std::span<const LongComplex>(column), inverse);
    std::size_t e = 0;  // r*k mod n
    for (std::size_t k = 0; k < n; ++k) {
      const LongComplex a = part[k & (m - 1)], w = roots[e];
      out[k] += LongComplex(a.real() * w.real() - a.imag() * w.imag(),
                            a.real() * w.imag() + a.imag() * w.real());
      e += r;
      if (e >= n) e -= n;
    }
  }
  if (inverse) {
    const long double scale = 1.0L / static_cast<long double>(q);
    for (auto& v : out) v = LongComplex(v.real() * scale, v.imag() * scale);
  }
  return out;
}

// kLargeLengths: a sample of smooth lengths above 4096, up to just below
// 2^20, each with a small odd part.
const std::vector<std::size_t> kLargeLengths = {
    6000,      // 2^4 * 3 * 5^3
    10080,     // 2^5 * 3^2 * 5 * 7
    77 << 10,  // 78848 = 2^10 * 7 * 11
    15 << 16,  // 983040 = 2^16 * 3 * 5
};

// LargeReference(i, inverse): FactoredReference of Noise(kLargeLengths[i], 5);
// all of them are computed once, on several threads.
const std::vector<LongComplex>& LargeReference(std::size_t i, bool inverse) {
  static const std::vector<std::vector<LongComplex>> refs = [] {
    std::vector<std::vector<LongComplex>> out(2 * kLargeLengths.size());
    std::vector<std::thread> pool;
    for (std::size_t j = 0; j < out.size(); ++j) {
      if (!base::testutil::Sampled(j / 2, 2)) continue;  // as the test below
      pool.emplace_back([&out, j] {
        const auto x = testutil::Noise<Complex128>(kLargeLengths[j / 2], 5);
        out[j] = FactoredReference(x, j % 2 == 1);
      });
    }
    for (auto& t : pool) t.join();
    return out;
  }();
  return refs[2 * i + (inverse ? 1 : 0)];
}

// A dst that begins at src's first element but is longer is an in-place
// call: the input must not be overwritten before it is read.
TYPED_TEST(AutoKernelTest, LongerDestinationSharingTheSourceStartIsInPlace) {
  using T = TypeParam;
  for (KS s : {KS::kAuto, KS::kDIT, KS::kStockham, KS::kSixStep, KS::kSplitRadix, KS::kFourStep}) {
    const auto pair = AutoPair<T>(s);
    for (std::size_t n : {12, 60, 64, 256, 1000, 1024, 2048}) {
      for (bool inverse : {false, true}) {
        SCOPED_TRACE("strategy " + std::to_string(static_cast<unsigned>(s)) +
                     " n=" + std::to_string(n) + (inverse ? " inverse" : ""));
        std::vector<T> buf = testutil::Noise<T>(n, 1);
        buf.resize(n + 5, T(0.25, -0.5));
        const auto table = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(n));
        std::vector<T> scratch(n);
        const std::span<T> dst(buf);
        const std::span<const T> src(buf.data(), n);
        ASSERT_TRUE((inverse ? pair.Inverse : pair.Forward)(dst, src, table.span(), scratch));
        EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(buf.data(), n),
                                             testutil::NoiseReference(n, inverse, 1)),
                  testutil::RMSTolerance<T>(n));
        EXPECT_EQ(buf[n], T(0.25, -0.5));
      }
    }
  }
}

// A sample of larger smooth lengths, up to just below 2^20.
TYPED_TEST(AutoKernelTest, LargeSmoothLengthsMatchTheReference) {
  using T = TypeParam;
  const auto pair = AutoPair<T>(KS::kAuto);
  for (std::size_t i = 0; i < kLargeLengths.size(); ++i) {
    if (!base::testutil::Sampled(i, 2)) continue;  // quick sweep: 6000 and 78848
    const std::size_t n = kLargeLengths[i];
    const auto x = testutil::Noise<T>(n, 5);
    const auto table = math::ComputeTwiddleFactors<T>(static_cast<std::int64_t>(n));
    const std::span<const T> twiddle = table.span();
    std::vector<T> scratch(n), freq(n), back(n);
    ASSERT_TRUE(pair.Forward(freq, x, twiddle, scratch)) << n;
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(freq), LargeReference(i, false)),
              testutil::RMSTolerance<T>(n))
        << "forward n=" << n;
    // In place, inverse.
    back = x;
    ASSERT_TRUE(pair.Inverse(back, back, twiddle, scratch)) << n;
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back), LargeReference(i, true)),
              testutil::RMSTolerance<T>(n))
        << "inverse n=" << n;
    // And the round trip.
    ASSERT_TRUE(pair.Inverse(back, freq, twiddle, scratch)) << n;
    const auto wide = testutil::Widen(std::span<const T>(x));
    EXPECT_LE(testutil::RelativeRMSError(std::span<const T>(back), wide),
              2 * testutil::RMSTolerance<T>(n))
        << "round trip n=" << n;
  }
}

// ---------------------------------------------------------------------------
// One pair serves many threads at once.

// ---------------------------------------------------------------------------
// With the real kernels, on every feature set this processor runs: the bound
// routine tries the kernels that the tier rules name for its length, in
// order, stops at the first that accepts, and otherwise gives the auto
// kernel's routine, bit for bit. The rules are written out here: the tier of
// the first gate that holds; AVX2: Stockham -> the Stockham kernel, DIT ->
// the chain for n and the generic kernels; AVX-512: the AVX-512 kernel
// first unless DIT on a chained length or an explicit Stockham request;
// SSE3: the chain for a DIT request, then the generic kernel; SSE2 (single
// precision, auto and DIT): the generic kernel.

template <Complex T>
Names RuleChain(const cpu::Features& f, KS s, std::size_t n) {
  constexpr bool single = std::same_as<T, Complex64>;
  if (n == 0 || (n & (n - 1)) != 0) return {};
  const KS r = planner::ResolveKernelStrategyWithDefault(static_cast<std::int64_t>(n), s);
  auto avx2 = [&]() -> Names {
    if (r == KS::kStockham) {
      return {single ? "ForwardAVX2StockhamComplex64Asm" : "ForwardAVX2StockhamComplex128Asm"};
    }
    if (r != KS::kDIT) return {};
    if (single) return Concat(ChainFor(kAVX2Chains64, n), GenericAVX2Single(n));
    return Concat(ChainFor(kAVX2Chains128, n), kGenericAVX2Double);
  };
  const bool fused = f.HasAVX2 && f.HasFMA && !f.ForceGeneric;
  if (fused && f.HasAVX512) {
    const bool chained = !ChainFor(single ? kAVX2Chains64 : kAVX2Chains128, n).empty();
    bool avx2Only = false;
    if (r == KS::kDIT) {
      avx2Only = chained;
    } else if (r == KS::kStockham) {
      avx2Only = s == KS::kStockham;
    } else {
      return {};
    }
    if (avx2Only) return avx2();
    return Concat({single ? "ForwardAVX512Complex64Asm" : "ForwardAVX512Complex128Asm"}, avx2());
  }
  if (fused) return avx2();
  if (!single || f.ForceGeneric) return {};
  if (f.HasSSE3) {
    return Concat(r == KS::kDIT ? ChainFor(kSSE3Chains64, n) : Names{}, kGenericSSE3);
  }
  if (f.HasSSE2 && simdTierServesStrategy(s)) return {"ForwardSSE2Complex64Asm"};
  return {};
}

// AutoRule(s, n): the routine the auto kernel runs for n.
std::optional<Routine> AutoRule(KS s, std::size_t n) {
  if (n == 0 || (n & (n - 1)) != 0) {
    if (n != 0 && Smooth(n)) return Routine::kMixedRadix;
    return std::nullopt;
  }
  switch (planner::ResolveKernelStrategyWithDefault(static_cast<std::int64_t>(n), s)) {
    case KS::kDIT: return Routine::kDIT;
    case KS::kSixStep: return Routine::kSixStep;
    case KS::kSplitRadix: return Routine::kSplitRadix;
    case KS::kFourStep: return Routine::kFourStep;
    default: return Routine::kStockham;
  }
}

template <class T>
class RealKernelSelectTest : public ::testing::Test {};
TYPED_TEST_SUITE(RealKernelSelectTest, ElementTypes);

TYPED_TEST(RealKernelSelectTest, BoundRoutineRunsTheKernelTheRulesGive) {
  using T = TypeParam;
  const cpu::testutil::FeatureSetSplit sets = cpu::testutil::RunnableFeatureSets();
  cpu::testutil::ReportSkipped(sets);
  std::size_t caseIndex = 0;
  for (const auto& set : sets.runnable) {
    for (KS s : {KS::kAuto, KS::kDIT, KS::kStockham, KS::kSixStep, KS::kSplitRadix, KS::kFourStep,
                 KS::kBluestein}) {
      for (std::size_t n :
           {1, 2, 4, 8, 12, 16, 32, 60, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384}) {
        if (!base::testutil::Sampled(caseIndex++, 3)) continue;
        for (bool inverse : {false, true}) {
          const std::string what = set.name + " strategy " +
                                   std::to_string(static_cast<unsigned>(s)) +
                                   " n=" + std::to_string(n) + (inverse ? " inverse" : "");
          SCOPED_TRACE(what);
          const Names rules = RuleChain<T>(set.features, s, n);
          const Names want = inverse ? Inverted(rules) : rules;
          simdfakes::PassThroughKernels rec;
          const BoundKernels<T> pair =
              BindKernelsWithStrategy<T>(static_cast<std::int64_t>(n), s, set.features);
          const BoundKernel<T>& fn = inverse ? pair.Inverse : pair.Forward;
          const auto r = RunOn<T>(fn, n);
          ASSERT_TRUE(r.ok);
          // The log: the rules' kernels in order, up to the first that
          // accepted.
          std::size_t accepted = rec.Calls().size();
          for (std::size_t i = 0; i < rec.Calls().size(); ++i) {
            if (rec.Calls()[i].accepted) {
              accepted = i;
              break;
            }
          }
          const Names tried = rec.Names();
          if (accepted == tried.size()) {
            EXPECT_EQ(tried, want);
            // None accepted: the auto kernel's routine, bit for bit.
            const std::optional<Routine> rule = AutoRule(s, n);
            ASSERT_TRUE(rule.has_value());
            bool okRule = false;
            EXPECT_TRUE(SameBits(r.dst, Output<T>(RoutineOf<T>(*rule, inverse), n, &okRule)));
            EXPECT_TRUE(okRule);
          } else {
            EXPECT_EQ(accepted + 1, tried.size()) << "a call after the accepting kernel";
            EXPECT_EQ(tried, Names(want.begin(), want.begin() + static_cast<long>(tried.size())));
          }
          rec.Clear();
          EXPECT_TRUE(testutil::CheckTransform<T>(fn, n, inverse, n % 2 == 0));
        }
      }
    }
  }
}

TEST(ConcurrentKernelSelectTest, OnePairServesManyThreads) {
  const std::vector<std::size_t> lengths = {12, 64, 1000, 1024, 4096};
  std::vector<BoundKernels<Complex64>> pairs;
  std::vector<std::vector<Complex64>> want;
  for (std::size_t n : lengths) {
    pairs.push_back(BindKernelsWithStrategy<Complex64>(static_cast<std::int64_t>(n), KS::kAuto,
                                                       cpu::DetectFeatures()));
    want.push_back(RunOn<Complex64>(pairs.back().Forward, n).dst);
  }
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < lengths.size(); ++i) {
          const auto r = RunOn<Complex64>(pairs[i].Forward, lengths[i]);
          if (!r.ok || !SameBits(r.dst, want[i])) ++failures[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace ravel::fft::fft
