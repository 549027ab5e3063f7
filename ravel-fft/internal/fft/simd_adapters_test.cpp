#include "ravel-fft/internal/fft/simd_adapters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ravel-fft/internal/asm/amd64/standins.h"
#include "ravel-fft/internal/fft/bitrev_cache.h"
#include "ravel-fft/internal/fft/simd_fakes_testing.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::fft {
namespace {

using simdfakes::Inverted;
using simdfakes::IsFakeResult;
using simdfakes::RecordingKernels;
using simdfakes::RunOn;
using Names = std::vector<std::string>;

// Every entry of the default table declines and leaves all four spans (and
// the fifth) alone, whatever the length: the portable paths do all the work
// until the SIMD kernels exist. The exceptions are the kernels on portable
// stand-ins (asm/amd64/standins.h), which compute: a fixed-size one accepts
// exactly its own size; a fixed-size kernel already written in SIMD code
// accepts no other size; every call that declines leaves everything alone.
template <Complex T, class Fn>
void ExpectDeclinesUntouched(Fn fn, std::string_view name) {
  const std::string forward =
      name.starts_with("Inverse") ? "Forward" + std::string(name.substr(7)) : std::string(name);
  const bool standIn = asm_amd64::IsStandIn(forward);
  std::size_t own = 0;  // a fixed-size kernel's size
  if (const std::size_t at = name.find("Size"); at != std::string_view::npos) {
    for (std::size_t i = at + 4; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
      own = own * 10 + static_cast<std::size_t>(name[i] - '0');
    }
  }
  for (std::size_t n : {0, 1, 4, 8, 16, 32, 64, 128, 512, 1024}) {
    const auto r = RunOn<T>(fn, n);
    if (standIn && own != 0) {
      EXPECT_EQ(r.ok, n == own) << name << " n=" << n;
    } else if (own != 0) {
      EXPECT_TRUE(!r.ok || n == own) << name << " n=" << n;
    } else if (!standIn) {
      EXPECT_FALSE(r.ok) << name << " n=" << n;
    }
    EXPECT_TRUE(r.clean) << name << " n=" << n;
  }
}

TEST(SIMDKernelTableTest, DefaultKernelsDeclineAndTouchNothing) {
  const simdKernelTable t = defaultSIMDKernels();
  std::set<std::string_view> names;
  const std::vector<std::int64_t> bitrev(1024, 0);
  for (std::size_t i = 0; i < t.kernels64.size(); ++i) {
    const auto k = static_cast<simdKernel64>(i);
    names.insert(simdKernelName(k));
    EXPECT_NE(simdKernelName(k).find("Complex64Asm"), std::string_view::npos);
    ExpectDeclinesUntouched<Complex64>(t.kernels64[i], simdKernelName(k));
  }
  for (std::size_t i = 0; i < t.tableKernels64.size(); ++i) {
    const auto k = static_cast<simdTableKernel64>(i);
    names.insert(simdKernelName(k));
    ExpectDeclinesUntouched<Complex64>(
        [&](auto dst, auto src, auto tw, auto scr) {
          return t.tableKernels64[i](dst, src, tw, scr, bitrev);
        },
        simdKernelName(k));
  }
  for (std::size_t i = 0; i < t.kernels128.size(); ++i) {
    const auto k = static_cast<simdKernel128>(i);
    names.insert(simdKernelName(k));
    EXPECT_NE(simdKernelName(k).find("Complex128Asm"), std::string_view::npos);
    ExpectDeclinesUntouched<Complex128>(t.kernels128[i], simdKernelName(k));
  }
  for (std::size_t i = 0; i < t.tableKernels128.size(); ++i) {
    const auto k = static_cast<simdTableKernel128>(i);
    names.insert(simdKernelName(k));
    ExpectDeclinesUntouched<Complex128>(
        [&](auto dst, auto src, auto tw, auto scr) {
          return t.tableKernels128[i](dst, src, tw, scr, bitrev);
        },
        simdKernelName(k));
  }
  // One distinct name per kernel: 59 forward/inverse pairs.
  EXPECT_EQ(names.size(), 118u);
  EXPECT_FALSE(names.contains(""));
  EXPECT_EQ(simdKernelName(simdKernel64::kCount), "");
}

TEST(SIMDKernelTableTest, ScopedTableIsRestored) {
  const CodeletFunc<Complex64> before = simdKernel(simdKernel64::ForwardSSE3Complex64Asm);
  {
    RecordingKernels rec;
    EXPECT_NE(simdKernel(simdKernel64::ForwardSSE3Complex64Asm), before);
  }
  EXPECT_EQ(simdKernel(simdKernel64::ForwardSSE3Complex64Asm), before);
}

// The one-call adapters of the AVX2 chains, each with the kernel it must
// reach (forward; the inverse adapter reaches the inverse twin).
template <Complex T>
struct OneCallCase {
  CodeletFunc<T> forward;
  CodeletFunc<T> inverse;
  std::size_t n;
  std::string kernel;
};

const std::vector<OneCallCase<Complex64>>& OneCallCases64() {
  static const std::vector<OneCallCase<Complex64>> cases = {
      {forwardAVX2Size8Radix2Complex64Asm, inverseAVX2Size8Radix2Complex64Asm, 8,
       "ForwardAVX2Size8Radix2Complex64Asm"},
      {forwardAVX2Size8Radix4Complex64Asm, inverseAVX2Size8Radix4Complex64Asm, 8,
       "ForwardAVX2Size8Radix4Complex64Asm"},
      {forwardAVX2Size16Radix2Complex64Asm, inverseAVX2Size16Radix2Complex64Asm, 16,
       "ForwardAVX2Size16Radix2Complex64Asm"},
      {forwardAVX2Size16Radix4Complex64Asm, inverseAVX2Size16Radix4Complex64Asm, 16,
       "ForwardAVX2Size16Radix4Complex64Asm"},
      {forwardAVX2Size32Radix2Complex64Asm, inverseAVX2Size32Radix2Complex64Asm, 32,
       "ForwardAVX2Size32Radix2Complex64Asm"},
      {forwardAVX2Size32Radix4Then2Complex64Asm, inverseAVX2Size32Radix4Then2Complex64Asm, 32,
       "ForwardAVX2Size32Radix4Then2Complex64Asm"},
      {forwardAVX2Size32Complex64Asm, inverseAVX2Size32Complex64Asm, 32,
       "ForwardAVX2Size32Radix32Complex64Asm"},
      {forwardAVX2Size64Radix2Complex64Asm, inverseAVX2Size64Radix2Complex64Asm, 64,
       "ForwardAVX2Size64Radix2Complex64Asm"},
      {forwardAVX2Size64Radix4Complex64Asm, inverseAVX2Size64Radix4Complex64Asm, 64,
       "ForwardAVX2Size64Radix4Complex64Asm"},
      {forwardAVX2Size128Complex64Asm, inverseAVX2Size128Complex64Asm, 128,
       "ForwardAVX2Size128Radix4Then2Complex64Asm"},
      {forwardAVX2Size128Radix2Complex64Asm, inverseAVX2Size128Radix2Complex64Asm, 128,
       "ForwardAVX2Size128Radix2Complex64Asm"},
      {forwardAVX2Size256Radix2Complex64Asm, inverseAVX2Size256Radix2Complex64Asm, 256,
       "ForwardAVX2Size256Radix2Complex64Asm"},
      {forwardAVX2Size256Radix4Complex64Asm, inverseAVX2Size256Radix4Complex64Asm, 256,
       "ForwardAVX2Size256Radix4Complex64Asm"},
      {forwardAVX2Size512Radix2Complex64Asm, inverseAVX2Size512Radix2Complex64Asm, 512,
       "ForwardAVX2Size512Radix2Complex64Asm"},
      {forwardAVX2Size512Radix4Then2Complex64Asm, inverseAVX2Size512Radix4Then2Complex64Asm, 512,
       "ForwardAVX2Size512Radix4Then2Complex64Asm"},
      {forwardAVX2Size2048Radix4Then2Complex64Asm, inverseAVX2Size2048Radix4Then2Complex64Asm, 2048,
       "ForwardAVX2Size2048Radix4Then2Complex64Asm"},
      {forwardAVX2Size8192Radix4Then2Complex64Asm, inverseAVX2Size8192Radix4Then2Complex64Asm, 8192,
       "ForwardAVX2Size8192Radix4Then2Complex64Asm"},
  };
  return cases;
}

const std::vector<OneCallCase<Complex128>>& OneCallCases128() {
  static const std::vector<OneCallCase<Complex128>> cases = {
      {forwardAVX2Size4Radix4Complex128Asm, inverseAVX2Size4Radix4Complex128Asm, 4,
       "ForwardAVX2Size4Radix4Complex128Asm"},
      {forwardAVX2Size8Radix2Complex128Asm, inverseAVX2Size8Radix2Complex128Asm, 8,
       "ForwardAVX2Size8Radix2Complex128Asm"},
      {forwardAVX2Size8Radix4Complex128Asm, inverseAVX2Size8Radix4Complex128Asm, 8,
       "ForwardAVX2Size8Radix4Complex128Asm"},
      {forwardAVX2Size8Radix8Complex128Asm, inverseAVX2Size8Radix8Complex128Asm, 8,
       "ForwardAVX2Size8Radix8Complex128Asm"},
      {forwardAVX2Size16Radix2Complex128Asm, inverseAVX2Size16Radix2Complex128Asm, 16,
       "ForwardAVX2Size16Radix2Complex128Asm"},
      {forwardAVX2Size16Radix4Complex128Asm, inverseAVX2Size16Radix4Complex128Asm, 16,
       "ForwardAVX2Size16Radix4Complex128Asm"},
      {forwardAVX2Size32Complex128Asm, inverseAVX2Size32Complex128Asm, 32,
       "ForwardAVX2Size32Complex128Asm"},
      {forwardAVX2Size32Radix4Then2Complex128Asm, inverseAVX2Size32Radix4Then2Complex128Asm, 32,
       "ForwardAVX2Size32Radix4Then2Complex128Asm"},
      {forwardAVX2Size64Radix2Complex128Asm, inverseAVX2Size64Radix2Complex128Asm, 64,
       "ForwardAVX2Size64Radix2Complex128Asm"},
      {forwardAVX2Size64Radix4Complex128Asm, inverseAVX2Size64Radix4Complex128Asm, 64,
       "ForwardAVX2Size64Radix4Complex128Asm"},
      {forwardAVX2Size512Radix2Complex128Asm, inverseAVX2Size512Radix2Complex128Asm, 512,
       "ForwardAVX2Size512Radix2Complex128Asm"},
      {forwardAVX2Size512Radix4Then2Complex128Asm, inverseAVX2Size512Radix4Then2Complex128Asm, 512,
       "ForwardAVX2Size512Radix4Then2Complex128Asm"},
  };
  return cases;
}

template <Complex T>
void CheckOneCallAdapters(const std::vector<OneCallCase<T>>& cases) {
  for (const auto& c : cases) {
    for (bool inverse : {false, true}) {
      const CodeletFunc<T> adapter = inverse ? c.inverse : c.forward;
      const Names want = inverse ? Inverted({c.kernel}) : Names{c.kernel};
      {
        RecordingKernels rec;
        const auto r = RunOn<T>(adapter, c.n);
        EXPECT_FALSE(r.ok) << want[0];
        EXPECT_TRUE(r.clean) << want[0];
        EXPECT_EQ(rec.Names(), want);
      }
      {
        RecordingKernels rec({want[0]});
        const auto r = RunOn<T>(adapter, c.n);
        EXPECT_TRUE(r.ok) << want[0];
        EXPECT_TRUE(IsFakeResult(r.dst)) << want[0];
        EXPECT_EQ(rec.Names(), want);
      }
    }
  }
}

TEST(SIMDAdapterTest, OneCallAdaptersReachTheirKernel) {
  EXPECT_EQ(OneCallCases64().size() + OneCallCases128().size(), 29u);
  CheckOneCallAdapters(OneCallCases64());
  CheckOneCallAdapters(OneCallCases128());
}

TEST(SIMDAdapterTest, GenericAVX2SinglePrecisionChoosesByLength) {
  struct Case {
    std::size_t n;
    Names want;
  };
  const std::vector<Case> cases = {
      // log2 n even from 64: radix 4 first.
      {64,
       {"ForwardAVX2Complex64Radix4Asm", "ForwardAVX2Complex64Radix4MixedAsm",
        "ForwardAVX2Complex64Asm"}},
      {1024,
       {"ForwardAVX2Complex64Radix4Asm", "ForwardAVX2Complex64Radix4MixedAsm",
        "ForwardAVX2Complex64Asm"}},
      // log2 n odd: the mixed kernel first.
      {128, {"ForwardAVX2Complex64Radix4MixedAsm", "ForwardAVX2Complex64Asm"}},
      {2048, {"ForwardAVX2Complex64Radix4MixedAsm", "ForwardAVX2Complex64Asm"}},
      // Below 64, and any other length: the radix-2 kernel alone.
      {32, {"ForwardAVX2Complex64Asm"}},
      {16, {"ForwardAVX2Complex64Asm"}},
      {8, {"ForwardAVX2Complex64Asm"}},
      {96, {"ForwardAVX2Complex64Asm"}},
      {0, {"ForwardAVX2Complex64Asm"}},
  };
  for (const auto& c : cases) {
    for (bool inverse : {false, true}) {
      const Names want = inverse ? Inverted(c.want) : c.want;
      RecordingKernels rec;
      const auto r =
          RunOn<Complex64>(inverse ? inverseAVX2Complex64Asm : forwardAVX2Complex64Asm, c.n);
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(r.clean);
      EXPECT_EQ(rec.Names(), want) << "n=" << c.n;
      for (const auto& call : rec.Calls()) {
        EXPECT_TRUE(call.hasTable);
        EXPECT_EQ(call.tableSize, 0u) << call.name << " gets an empty fifth span";
      }
    }
  }
  // The first kernel that accepts ends the search.
  RecordingKernels rec({"ForwardAVX2Complex64Radix4Asm"});
  const auto r = RunOn<Complex64>(forwardAVX2Complex64Asm, 256);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(IsFakeResult(r.dst));
  EXPECT_EQ(rec.Names(), Names{"ForwardAVX2Complex64Radix4Asm"});
}

// The adapters that pass the bit-reversal table give the cached table for n.
TEST(SIMDAdapterTest, TableAdaptersPassTheCachedBitReversalTable) {
  struct Case64 {
    CodeletFunc<Complex64> fn;
    std::string kernel;
  };
  struct Case128 {
    CodeletFunc<Complex128> fn;
    std::string kernel;
  };
  const std::vector<Case64> cases64 = {
      {forwardAVX2StockhamComplex64Asm, "ForwardAVX2StockhamComplex64Asm"},
      {inverseAVX2StockhamComplex64Asm, "InverseAVX2StockhamComplex64Asm"},
      {forwardAVX2StockhamComplex64, "ForwardAVX2StockhamComplex64Asm"},
      {inverseAVX2StockhamComplex64, "InverseAVX2StockhamComplex64Asm"},
      {forwardAVX512Complex64, "ForwardAVX512Complex64Asm"},
      {inverseAVX512Complex64, "InverseAVX512Complex64Asm"},
  };
  const std::vector<Case128> cases128 = {
      {forwardAVX2Complex128Asm, "ForwardAVX2Complex128Asm"},
      {inverseAVX2Complex128Asm, "InverseAVX2Complex128Asm"},
      {forwardAVX512Complex128, "ForwardAVX512Complex128Asm"},
      {inverseAVX512Complex128, "InverseAVX512Complex128Asm"},
  };
  for (std::size_t n : {16, 32, 1024}) {
    const auto table = cachedBitReversalIndices(static_cast<std::int64_t>(n));
    ASSERT_EQ(table.size(), n);
    auto check = [&](const RecordingKernels& rec, const std::string& kernel) {
      ASSERT_EQ(rec.Calls().size(), 1u) << kernel;
      const auto& call = rec.Calls()[0];
      EXPECT_EQ(call.name, kernel);
      EXPECT_EQ(call.tableData, table.data()) << kernel << " n=" << n;
      EXPECT_EQ(call.tableSize, n) << kernel;
    };
    for (const auto& c : cases64) {
      RecordingKernels rec;
      EXPECT_FALSE(RunOn<Complex64>(c.fn, n).ok);
      check(rec, c.kernel);
    }
    for (const auto& c : cases128) {
      RecordingKernels rec;
      EXPECT_FALSE(RunOn<Complex128>(c.fn, n).ok);
      check(rec, c.kernel);
    }
  }
}

// The guarded adapters decline lengths that are not powers of two before
// calling anything.
TEST(SIMDAdapterTest, GuardedAdaptersDeclineOtherLengthsWithoutACall) {
  const std::vector<CodeletFunc<Complex64>> guarded64 = {
      forwardAVX2StockhamComplex64, inverseAVX2StockhamComplex64, forwardAVX512Complex64,
      inverseAVX512Complex64,       forwardSSE2Complex64,         inverseSSE2Complex64};
  const std::vector<CodeletFunc<Complex128>> guarded128 = {
      forwardAVX2StockhamComplex128, inverseAVX2StockhamComplex128, forwardAVX512Complex128,
      inverseAVX512Complex128};
  for (std::size_t n : {0, 3, 12, 24, 1000}) {
    for (const auto fn : guarded64) {
      RecordingKernels rec;
      const auto r = RunOn<Complex64>(fn, n);
      EXPECT_FALSE(r.ok) << "n=" << n;
      EXPECT_TRUE(r.clean);
      EXPECT_TRUE(rec.Calls().empty()) << "n=" << n << ": " << rec.Calls()[0].name;
    }
    for (const auto fn : guarded128) {
      RecordingKernels rec;
      const auto r = RunOn<Complex128>(fn, n);
      EXPECT_FALSE(r.ok) << "n=" << n;
      EXPECT_TRUE(r.clean);
      EXPECT_TRUE(rec.Calls().empty()) << "n=" << n << ": " << rec.Calls()[0].name;
    }
  }
}

TEST(SIMDAdapterTest, PlainAdaptersCallTheirKernel) {
  struct Case64 {
    CodeletFunc<Complex64> fn;
    std::string kernel;
  };
  const std::vector<Case64> cases64 = {
      {forwardSSE2Complex64, "ForwardSSE2Complex64Asm"},
      {inverseSSE2Complex64, "InverseSSE2Complex64Asm"},
      {forwardSSE3Complex64Asm, "ForwardSSE3Complex64Asm"},
      {inverseSSE3Complex64Asm, "InverseSSE3Complex64Asm"},
  };
  for (const auto& c : cases64) {
    RecordingKernels rec({c.kernel});
    const auto r = RunOn<Complex64>(c.fn, 64);
    EXPECT_TRUE(r.ok) << c.kernel;
    EXPECT_TRUE(IsFakeResult(r.dst));
    EXPECT_EQ(rec.Names(), Names{c.kernel});
  }
  for (bool inverse : {false, true}) {
    const std::string kernel = inverse ? "InverseSSE2Complex128Asm" : "ForwardSSE2Complex128Asm";
    RecordingKernels rec;
    EXPECT_FALSE(
        RunOn<Complex128>(inverse ? inverseSSE2Complex128Asm : forwardSSE2Complex128Asm, 64).ok);
    EXPECT_EQ(rec.Names(), Names{kernel});
  }
}

// With the kernels of this build the double-precision SSE2 adapters refuse
// every call.
TEST(SIMDAdapterTest, DoublePrecisionSSE2AdaptersRefuseEveryCall) {
  for (std::size_t n : {0, 1, 2, 8, 12, 1024}) {
    EXPECT_FALSE(RunOn<Complex128>(forwardSSE2Complex128Asm, n).ok) << n;
    EXPECT_FALSE(RunOn<Complex128>(inverseSSE2Complex128Asm, n).ok) << n;
  }
}

// The double-precision AVX2 Stockham adapter falls back to the portable
// Stockham transform when its kernel declines; the single-precision one
// does not.
TEST(SIMDAdapterTest, DoublePrecisionStockhamFallsBackToPortable) {
  for (std::size_t n : {1, 2, 8, 16, 1024}) {
    for (bool inverse : {false, true}) {
      for (bool inPlace : {false, true}) {
        EXPECT_TRUE(testutil::CheckTransform<Complex128>(
            inverse ? inverseAVX2StockhamComplex128 : forwardAVX2StockhamComplex128, n, inverse,
            inPlace));
      }
    }
  }
  {
    RecordingKernels rec;
    EXPECT_TRUE(RunOn<Complex128>(forwardAVX2StockhamComplex128, 8).ok);
    EXPECT_EQ(rec.Names(), Names{"ForwardAVX2StockhamComplex128Asm"});
  }
  {
    // A kernel that accepts wins; the portable routine does not run.
    RecordingKernels rec({"InverseAVX2StockhamComplex128Asm"});
    const auto r = RunOn<Complex128>(inverseAVX2StockhamComplex128, 64);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(IsFakeResult(r.dst));
  }
  for (std::size_t n : {8, 16, 1024}) {
    const auto r = RunOn<Complex64>(forwardAVX2StockhamComplex64, n);
    EXPECT_FALSE(r.ok) << n;
    EXPECT_TRUE(r.clean);
  }
}

}  // namespace
}  // namespace ravel::fft::fft
