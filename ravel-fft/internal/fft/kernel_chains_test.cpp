#include "ravel-fft/internal/fft/kernel_chains.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "ravel-fft/internal/fft/simd_fakes_testing.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::fft {
namespace {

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

// What the generic AVX2 adapters call for n once a chain is exhausted.
Names GenericAVX2Single(std::size_t n) {
  Names names;
  const bool pow2 = n != 0 && (n & (n - 1)) == 0;
  if (n >= 64 && pow2 && std::countr_zero(n) % 2 == 0)
    names.push_back("ForwardAVX2Complex64Radix4Asm");
  if (n >= 64 && pow2) names.push_back("ForwardAVX2Complex64Radix4MixedAsm");
  names.push_back("ForwardAVX2Complex64Asm");
  return names;
}

const Names kGenericAVX2Double = {"ForwardAVX2Complex128Asm"};
const Names kGenericSSE3 = {"ForwardSSE3Complex64Asm"};

struct ChainCase {
  std::size_t n;
  Names members;  // forward names, in order
};

// The size-specific chains, forward direction.
const std::vector<ChainCase> kAVX2Chains64 = {
    {8, {"ForwardAVX2Size8Radix4Complex64Asm", "ForwardAVX2Size8Radix2Complex64Asm"}},
    {16, {"ForwardAVX2Size16Radix4Complex64Asm", "ForwardAVX2Size16Radix2Complex64Asm"}},
    {32,
     {"ForwardAVX2Size32Radix32Complex64Asm", "ForwardAVX2Size32Radix4Then2Complex64Asm",
      "ForwardAVX2Size32Radix2Complex64Asm"}},
    {64, {"ForwardAVX2Size64Radix4Complex64Asm", "ForwardAVX2Size64Radix2Complex64Asm"}},
    {128, {"ForwardAVX2Size128Radix4Then2Complex64Asm", "ForwardAVX2Size128Radix2Complex64Asm"}},
    {256, {"ForwardAVX2Size256Radix4Complex64Asm", "ForwardAVX2Size256Radix2Complex64Asm"}},
    {512, {"ForwardAVX2Size512Radix4Then2Complex64Asm", "ForwardAVX2Size512Radix2Complex64Asm"}},
    {2048, {"ForwardAVX2Size2048Radix4Then2Complex64Asm"}},
    {8192, {"ForwardAVX2Size8192Radix4Then2Complex64Asm"}},
    // Lengths without a chain go straight to the generic adapter.
    {1, {}},
    {2, {}},
    {4, {}},
    {1024, {}},
    {4096, {}},
};

const std::vector<ChainCase> kAVX2Chains128 = {
    {4, {"ForwardAVX2Size4Radix4Complex128Asm"}},
    {8,
     {"ForwardAVX2Size8Radix4Complex128Asm", "ForwardAVX2Size8Radix8Complex128Asm",
      "ForwardAVX2Size8Radix2Complex128Asm"}},
    {16, {"ForwardAVX2Size16Radix4Complex128Asm", "ForwardAVX2Size16Radix2Complex128Asm"}},
    {32, {"ForwardAVX2Size32Radix4Then2Complex128Asm", "ForwardAVX2Size32Complex128Asm"}},
    {64, {"ForwardAVX2Size64Radix4Complex128Asm", "ForwardAVX2Size64Radix2Complex128Asm"}},
    {512, {"ForwardAVX2Size512Radix4Then2Complex128Asm", "ForwardAVX2Size512Radix2Complex128Asm"}},
    {2, {}},
    {128, {}},
    {256, {}},
    {1024, {}},
};

const std::vector<ChainCase> kSSE3Chains64 = {
    {4, {"ForwardSSE2Size4Radix4Complex64Asm"}},
    {8, {"ForwardSSE3Size8Radix8Complex64Asm", "ForwardSSE3Size8Radix4Complex64Asm"}},
    {16, {"ForwardSSE3Size16Radix16Complex64Asm"}},
    {32,
     {"ForwardSSE3Size32Radix32Complex64Asm", "ForwardSSE3Size32Radix4Then2Complex64Asm",
      "ForwardSSE3Size32Radix2Complex64Asm"}},
    {64, {"ForwardSSE3Size64Radix4Complex64Asm", "ForwardSSE3Size64Radix2Complex64Asm"}},
    {128, {"ForwardSSE3Size128Radix4Then2Complex64Asm", "ForwardSSE3Size128Radix2Complex64Asm"}},
    {256, {"ForwardSSE3Size256Radix4Complex64Asm"}},
    {512, {"ForwardSSE3Size512Radix4Then2Complex64Asm", "ForwardSSE3Size512Radix2Complex64Asm"}},
    {1024, {"ForwardSSE3Size1024Radix4Complex64Asm"}},
    {2048, {"ForwardSSE3Size2048Radix4Then2Complex64Asm"}},
    {4096, {"ForwardSSE3Size4096Radix4Complex64Asm"}},
    {8192, {"ForwardSSE3Size8192Radix4Then2Complex64Asm"}},
    {16384, {"ForwardSSE3Size16384Radix4Complex64Asm"}},
    {1, {}},
    {2, {}},
    {32768, {}},
};

// CheckChain: with every kernel declining, a DIT request calls the members
// in order, then the generic adapter (want), and the routine declines with
// dst and src untouched; accepting any one of the calls ends the search
// there with its result.
template <Complex T>
void CheckChain(const Kernels<T>& pair, std::size_t n, const Names& want) {
  for (bool inverse : {false, true}) {
    const Kernel<T>& fn = inverse ? pair.Inverse : pair.Forward;
    const Names names = inverse ? Inverted(want) : want;
    {
      RecordingKernels rec;
      const auto r = RunOn<T>(fn, n);
      EXPECT_FALSE(r.ok) << "n=" << n;
      EXPECT_TRUE(r.clean) << "n=" << n;
      EXPECT_EQ(rec.Names(), names) << "n=" << n << (inverse ? " inverse" : "");
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
      RecordingKernels rec({names[k]});
      const auto r = RunOn<T>(fn, n);
      EXPECT_TRUE(r.ok) << names[k];
      EXPECT_TRUE(IsFakeResult(r.dst)) << names[k];
      EXPECT_EQ(rec.Names(), Names(names.begin(), names.begin() + static_cast<long>(k) + 1));
    }
  }
}

TEST(KernelChainsTest, AVX2SinglePrecisionChainsRunInOrder) {
  for (KS s : {KS::kDIT, KS::kAuto}) {
    const auto pair = avx2SizeSpecificOrGenericComplex64(s);
    for (const auto& c : kAVX2Chains64) {
      if (s == KS::kAuto && c.n > 1024) continue;  // auto resolves to Stockham there
      CheckChain(pair, c.n, Concat(c.members, GenericAVX2Single(c.n)));
    }
  }
}

TEST(KernelChainsTest, AVX2DoublePrecisionChainsRunInOrder) {
  for (KS s : {KS::kDIT, KS::kAuto}) {
    const auto pair = avx2SizeSpecificOrGenericComplex128(s);
    for (const auto& c : kAVX2Chains128) {
      CheckChain(pair, c.n, Concat(c.members, kGenericAVX2Double));
    }
  }
}

TEST(KernelChainsTest, SSE3ChainsRunInOrder) {
  for (KS s : {KS::kDIT, KS::kAuto}) {
    const auto pair = sse3SizeSpecificOrGenericComplex64(s);
    for (const auto& c : kSSE3Chains64) {
      if (s == KS::kAuto && c.n > 1024) continue;
      CheckChain(pair, c.n, Concat(c.members, kGenericSSE3));
    }
  }
}

TEST(KernelChainsTest, SSE3TryReportsWhetherAChainMemberAccepted) {
  for (std::size_t n : {3, 12, 32768, 65536}) {
    RecordingKernels rec;
    std::vector<Complex64> buf(n);
    EXPECT_FALSE(
        sse3TrySizeSpecificForwardComplex64(static_cast<std::int64_t>(n), buf, buf, buf, buf));
    EXPECT_TRUE(rec.Calls().empty()) << n;
  }
  RecordingKernels rec({"InverseSSE3Size32Radix2Complex64Asm"});
  std::vector<Complex64> buf(32);
  EXPECT_TRUE(sse3TrySizeSpecificInverseComplex64(32, buf, buf, buf, buf));
  EXPECT_EQ(rec.Names(), Inverted({"ForwardSSE3Size32Radix32Complex64Asm",
                                   "ForwardSSE3Size32Radix4Then2Complex64Asm",
                                   "ForwardSSE3Size32Radix2Complex64Asm"}));
}

// A routing case: the tier pair for `strategy`, length n, and the kernels the
// forward routine must call (all declining), in order.
struct RouteCase {
  std::string tier;
  KS strategy;
  std::size_t n;
  Names want;
};

template <Complex T>
Kernels<T> TierPair(const std::string& tier, KS s) {
  if constexpr (std::same_as<T, Complex64>) {
    if (tier == "avx512") return avx512SizeSpecificOrGenericComplex64(s);
    if (tier == "avx2") return avx2SizeSpecificOrGenericComplex64(s);
    return sse3SizeSpecificOrGenericComplex64(s);
  } else {
    if (tier == "avx512") return avx512SizeSpecificOrGenericComplex128(s);
    return avx2SizeSpecificOrGenericComplex128(s);
  }
}

template <Complex T>
void CheckRoutes(const std::vector<RouteCase>& cases) {
  for (const auto& c : cases) {
    const auto pair = TierPair<T>(c.tier, c.strategy);
    for (bool inverse : {false, true}) {
      RecordingKernels rec;
      const auto r = RunOn<T>(inverse ? pair.Inverse : pair.Forward, c.n);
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
  const auto pair = avx2SizeSpecificOrGenericComplex128(KS::kStockham);
  for (std::size_t n : {8, 64, 2048}) {
    EXPECT_TRUE(testutil::CheckTransform<Complex128>(pair.Forward, n, false, false));
    EXPECT_TRUE(testutil::CheckTransform<Complex128>(pair.Inverse, n, true, true));
  }
}

TEST(KernelChainsTest, AVX512KernelThatAcceptsEndsTheSearch) {
  const auto pair = avx512SizeSpecificOrGenericComplex64(KS::kAuto);
  RecordingKernels rec({"ForwardAVX512Complex64Asm"});
  const auto r = RunOn<Complex64>(pair.Forward, 4096);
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

// The AVX-512 routine works with any routines it is given: a covered DIT
// length reaches the AVX2 routine only; an uncovered one the adapter first.
TEST(KernelChainsTest, AVX512FirstKernelComposesItsParts) {
  static std::vector<std::string> calls;
  calls.clear();
  auto covers = [](std::int64_t n) { return n == 16; };
  const CodeletFunc<Complex128> adapter = [](std::span<Complex128>, std::span<const Complex128>,
                                             std::span<const Complex128>, std::span<Complex128>) {
    calls.push_back("adapter");
    return false;
  };
  const Kernel<Complex128> avx2 = [](std::span<Complex128>, std::span<const Complex128>,
                                     std::span<const Complex128>, std::span<Complex128>) {
    calls.push_back("avx2");
    return true;
  };
  const Kernel<Complex128> fn = avx512FirstKernel<Complex128>(KS::kDIT, covers, avx2, adapter);
  EXPECT_TRUE(RunOn<Complex128>(fn, 16).ok);
  EXPECT_EQ(calls, Names{"avx2"});
  calls.clear();
  EXPECT_TRUE(RunOn<Complex128>(fn, 32).ok);
  EXPECT_EQ(calls, (Names{"adapter", "avx2"}));
  calls.clear();
  EXPECT_FALSE(RunOn<Complex128>(fn, 48).ok);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace ravel::fft::fft
