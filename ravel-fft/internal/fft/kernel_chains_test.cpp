#include "ravel-fft/internal/fft/kernel_chains.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "ravel-fft/internal/fft/kernel_chains_testing.h"
#include "ravel-fft/internal/fft/simd_adapters.h"
#include "ravel-fft/internal/fft/simd_fakes_testing.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::fft {
namespace {

using chaintest::GenericAVX2Single;
using chaintest::kAVX2Chains128;
using chaintest::kAVX2Chains64;
using chaintest::kGenericAVX2Double;
using chaintest::kGenericSSE3;
using chaintest::kSSE3Chains64;
using simdfakes::Inverted;
using simdfakes::IsFakeResult;
using simdfakes::RecordingKernels;
using simdfakes::RunOn;
using Names = std::vector<std::string>;
using KS = KernelStrategy;

Names Concat(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// TierRoutine<T>(tier, s, n, inverse): the routine of one tier ("avx512",
// "avx2", "sse3") bound for n. Kernels are taken from the table when
// binding: install the fakes first.
template <Complex T>
BoundKernel<T> TierRoutine(const std::string& tier, KS s, std::size_t n, bool inverse) {
  BoundKernel<T> k(static_cast<std::int64_t>(n));
  if (tier == "avx512") {
    avx512SizeSpecificOrGeneric<T>(k, s, inverse);
  } else if (tier == "avx2") {
    avx2SizeSpecificOrGeneric<T>(k, s, inverse);
  } else if constexpr (std::same_as<T, Complex64>) {
    sse3SizeSpecificOrGenericComplex64(k, s, inverse);
  }
  return k;
}

// CheckChain: with every kernel declining, a DIT request calls the members
// in order, then the generic adapter (want), and the routine declines with
// dst and src untouched; accepting any one of the calls ends the search
// there with its result.
template <Complex T>
void CheckChain(const std::string& tier, KS s, std::size_t n, const Names& want) {
  for (bool inverse : {false, true}) {
    const Names names = inverse ? Inverted(want) : want;
    {
      RecordingKernels rec;
      const auto r = RunOn<T>(TierRoutine<T>(tier, s, n, inverse), n);
      EXPECT_FALSE(r.ok) << "n=" << n;
      EXPECT_TRUE(r.clean) << "n=" << n;
      EXPECT_EQ(rec.Names(), names) << "n=" << n << (inverse ? " inverse" : "");
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
      RecordingKernels rec({names[k]});
      const auto r = RunOn<T>(TierRoutine<T>(tier, s, n, inverse), n);
      EXPECT_TRUE(r.ok) << names[k];
      EXPECT_TRUE(IsFakeResult(r.dst)) << names[k];
      EXPECT_EQ(rec.Names(), Names(names.begin(), names.begin() + static_cast<long>(k) + 1));
    }
  }
}

TEST(KernelChainsTest, AVX2SinglePrecisionChainsRunInOrder) {
  for (KS s : {KS::kDIT, KS::kAuto}) {
    for (const auto& c : kAVX2Chains64) {
      if (s == KS::kAuto && c.n > 1024) continue;  // auto resolves to Stockham there
      CheckChain<Complex64>("avx2", s, c.n, Concat(c.members, GenericAVX2Single(c.n)));
    }
  }
}

TEST(KernelChainsTest, AVX2DoublePrecisionChainsRunInOrder) {
  for (KS s : {KS::kDIT, KS::kAuto}) {
    for (const auto& c : kAVX2Chains128) {
      CheckChain<Complex128>("avx2", s, c.n, Concat(c.members, kGenericAVX2Double));
    }
  }
}

TEST(KernelChainsTest, SSE3ChainsRunInOrder) {
  for (KS s : {KS::kDIT, KS::kAuto}) {
    for (const auto& c : kSSE3Chains64) {
      if (s == KS::kAuto && c.n > 1024) continue;
      CheckChain<Complex64>("sse3", s, c.n, Concat(c.members, kGenericSSE3));
    }
  }
}

// A routing case: the tier routine for `strategy` and length n, and the
// kernels its forward routine must call (all declining), in order.
struct RouteCase {
  std::string tier;
  KS strategy;
  std::size_t n;
  Names want;
};

template <Complex T>
void CheckRoutes(const std::vector<RouteCase>& cases) {
  for (const auto& c : cases) {
    for (bool inverse : {false, true}) {
      RecordingKernels rec;
      const auto r = RunOn<T>(TierRoutine<T>(c.tier, c.strategy, c.n, inverse), c.n);
      EXPECT_TRUE(r.clean);
      EXPECT_EQ(rec.Names(), inverse ? Inverted(c.want) : c.want)
          << c.tier << " strategy " << static_cast<unsigned>(c.strategy) << " n=" << c.n;
    }
  }
}

TEST(KernelChainsTest, SinglePrecisionTiersRouteByResolvedStrategy) {
  const Names stockham = {"ForwardAVX2StockhamComplex64Asm"};
  const Names avx512 = {"ForwardAVX512Complex64Asm"};
  CheckRoutes<Complex64>({
      // Not a power of two: declined at once by every tier.
      {"avx2", KS::kAuto, 12, {}},
      {"avx2", KS::kDIT, 0, {}},
      {"sse3", KS::kAuto, 12, {}},
      {"avx512", KS::kAuto, 12, {}},
      // AVX2: Stockham (requested or resolved) takes the Stockham adapter;
      // six-step, split-radix, four-step and the rest are declined.
      {"avx2", KS::kStockham, 64, stockham},
      {"avx2", KS::kAuto, 2048, stockham},
      {"avx2", KS::kSixStep, 256, {}},
      {"avx2", KS::kSplitRadix, 64, {}},
      {"avx2", KS::kFourStep, 64, {}},
      {"avx2", KS::kBluestein, 64, {}},
      {"avx2", KS::kRecursive, 64, {}},
      // Six-step on a length that is no perfect square resolves by size.
      {"avx2",
       KS::kSixStep,
       128,
       {"ForwardAVX2Size128Radix4Then2Complex64Asm", "ForwardAVX2Size128Radix2Complex64Asm",
        "ForwardAVX2Complex64Radix4MixedAsm", "ForwardAVX2Complex64Asm"}},
      // SSE3: every strategy that is not DIT goes to the generic kernel.
      {"sse3", KS::kStockham, 64, kGenericSSE3},
      {"sse3", KS::kAuto, 2048, kGenericSSE3},
      {"sse3", KS::kSixStep, 256, kGenericSSE3},
      {"sse3", KS::kSplitRadix, 16, kGenericSSE3},
      {"sse3", KS::kBluestein, 64, kGenericSSE3},
      // AVX-512: covered DIT lengths go straight to the AVX2 chain.
      {"avx512",
       KS::kDIT,
       64,
       {"ForwardAVX2Size64Radix4Complex64Asm", "ForwardAVX2Size64Radix2Complex64Asm",
        "ForwardAVX2Complex64Radix4Asm", "ForwardAVX2Complex64Radix4MixedAsm",
        "ForwardAVX2Complex64Asm"}},
      {"avx512",
       KS::kAuto,
       8,
       {"ForwardAVX2Size8Radix4Complex64Asm", "ForwardAVX2Size8Radix2Complex64Asm",
        "ForwardAVX2Complex64Asm"}},
      // Other DIT lengths try the AVX-512 kernel first.
      {"avx512", KS::kDIT, 1024, Concat(avx512, GenericAVX2Single(1024))},
      {"avx512", KS::kDIT, 4096, Concat(avx512, GenericAVX2Single(4096))},
      {"avx512", KS::kAuto, 4, Concat(avx512, GenericAVX2Single(4))},
      {"avx512", KS::kAuto, 1, Concat(avx512, GenericAVX2Single(1))},
      // Stockham resolved from another request: AVX-512 first.
      {"avx512", KS::kAuto, 2048, Concat(avx512, stockham)},
      {"avx512", KS::kMixedRadix, 4096, Concat(avx512, stockham)},
      // An explicit Stockham request: the AVX2 Stockham kernel only.
      {"avx512", KS::kStockham, 2048, stockham},
      {"avx512", KS::kStockham, 64, stockham},
      // Anything else is declined.
      {"avx512", KS::kSixStep, 256, {}},
      {"avx512", KS::kFourStep, 1024, {}},
      {"avx512", KS::kBluestein, 64, {}},
  });
}

TEST(KernelChainsTest, DoublePrecisionTiersRouteByResolvedStrategy) {
  const Names stockham = {"ForwardAVX2StockhamComplex128Asm"};
  const Names avx512 = {"ForwardAVX512Complex128Asm"};
  CheckRoutes<Complex128>({
      {"avx2", KS::kAuto, 12, {}},
      {"avx512", KS::kDIT, 24, {}},
      {"avx2", KS::kStockham, 64, stockham},
      {"avx2", KS::kAuto, 4096, stockham},
      {"avx2", KS::kSixStep, 256, {}},
      {"avx2", KS::kSplitRadix, 64, {}},
      {"avx512", KS::kDIT, 4, {"ForwardAVX2Size4Radix4Complex128Asm", "ForwardAVX2Complex128Asm"}},
      {"avx512",
       KS::kDIT,
       512,
       {"ForwardAVX2Size512Radix4Then2Complex128Asm", "ForwardAVX2Size512Radix2Complex128Asm",
        "ForwardAVX2Complex128Asm"}},
      {"avx512", KS::kDIT, 128, Concat(avx512, kGenericAVX2Double)},
      {"avx512", KS::kAuto, 2, Concat(avx512, kGenericAVX2Double)},
      {"avx512", KS::kAuto, 2048, Concat(avx512, stockham)},
      {"avx512", KS::kStockham, 2048, stockham},
      {"avx512", KS::kSplitRadix, 64, {}},
  });
}

// The double-precision AVX2 Stockham adapter ends in the portable routine,
// so an AVX2 Stockham request is served even while the kernels decline.
TEST(KernelChainsTest, DoublePrecisionStockhamRequestIsServedOnAVX2) {
  RecordingKernels rec;
  for (std::size_t n : {8, 64, 2048}) {
    EXPECT_TRUE(testutil::CheckTransform<Complex128>(
        TierRoutine<Complex128>("avx2", KS::kStockham, n, false), n, false, false));
    EXPECT_TRUE(testutil::CheckTransform<Complex128>(
        TierRoutine<Complex128>("avx2", KS::kStockham, n, true), n, true, true));
  }
}

TEST(KernelChainsTest, AVX512KernelThatAcceptsEndsTheSearch) {
  RecordingKernels rec({"ForwardAVX512Complex64Asm"});
  const auto r = RunOn<Complex64>(TierRoutine<Complex64>("avx512", KS::kAuto, 4096, false), 4096);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(IsFakeResult(r.dst));
  EXPECT_EQ(rec.Names(), Names{"ForwardAVX512Complex64Asm"});
}

TEST(KernelChainsTest, CoveragePredicatesListTheChainedLengths) {
  const std::set<std::int64_t> single = {8, 16, 32, 64, 128, 256, 512, 2048, 8192};
  const std::set<std::int64_t> dbl = {4, 8, 16, 32, 64, 512};
  for (std::int64_t n = -2; n <= 20000; ++n) {
    EXPECT_EQ(avx2SizeSpecificDITComplex64Covers(n), single.contains(n)) << n;
    EXPECT_EQ(avx2SizeSpecificDITComplex128Covers(n), dbl.contains(n)) << n;
  }
}

}  // namespace
}  // namespace ravel::fft::fft
