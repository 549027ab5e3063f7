/*
 * Checks the kernel table, the scoped swap of its entries and the adapter binders. Most adapter
 * tests follow one path: a RecordingKernels object puts fakes in the table, Bound builds a routine
 * for one length from those entries, RunOn calls it, and the recorder tells which kernels ran, in
 * what order and with what fifth span. The recorder has to exist before the routine is bound,
 * since binding copies the table's entries. The table test and the portable fallback test also run
 * the default kernels on real data.
 */
#include "ravel-fft/internal/fft/simd_adapters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ravel-fft/internal/cpu/cpu.h"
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

// Runnable(name): whether this processor can execute the named kernel.
bool Runnable(std::string_view name) {
  // Running a kernel whose instructions the processor lacks would kill the whole test program, so
  // the tier is read from the kernel's name first. The AVX tiers need FMA as well, and a name with
  // none of the tags above falls through to the SSE2 test.
  const cpu::Features f = cpu::DetectFeatures();
  if (name.find("AVX512") != std::string_view::npos) return f.HasAVX512 && f.HasAVX2 && f.HasFMA;
  if (name.find("AVX2") != std::string_view::npos) return f.HasAVX2 && f.HasFMA;
  if (name.find("SSE3") != std::string_view::npos) return f.HasSSE3;
  return f.HasSSE2;
}

// A kernel of the default table that declines leaves all four spans (and
// the fifth) alone, and a fixed-size kernel accepts no other size.
template <Complex T, class Fn>
void ExpectCleanRefusals(Fn fn, std::string_view name) {
  // Stays 0 for a kernel with no Size in its name, which may then accept any length.
  std::size_t own = 0;  // a fixed-size kernel's size
  if (const std::size_t at = name.find("Size"); at != std::string_view::npos) {
    // Skips the four letters of Size and reads decimal digits up to the first other character.
    // ForwardAVX2Size16Radix4Complex64Asm gives 1, then 1 * 10 + 6 = 16, and stops at the R, so
    // the radix never gets into the number.
    for (std::size_t i = at + 4; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
      own = own * 10 + static_cast<std::size_t>(name[i] - '0');
    }
  }
  // Mixes empty, odd, composite and power-of-two lengths. A kernel whose own size is not in the
  // list, such as 256 or 2048, has to refuse them all.
  for (std::size_t n : {0, 1, 3, 4, 8, 12, 16, 32, 64, 128, 512, 1024}) {
    const auto r = RunOn<T>(fn, n);
    if (own != 0) {
      // Only acceptance at a foreign length fails. A fixed-size kernel may still decline its own
      // length.
      EXPECT_TRUE(!r.ok || n == own) << name << " n=" << n;
    }
    EXPECT_TRUE(r.clean) << name << " n=" << n;
  }
}

TEST(SIMDKernelTableTest, DefaultKernelsRefuseCleanly) {
  const simdKernelTable t = defaultSIMDKernels();
  std::set<std::string_view> names;
  std::size_t entries = 0;
  // Shared by all the five-span kernels. 1024 entries match the longest length tried, so the table
  // is never shorter than the data, and index 0 is in range for every non-empty input.
  const std::vector<std::int64_t> bitrev(1024, 0);
  // Counts and records the name before asking Runnable, so the uniqueness check below also covers
  // kernels this processor cannot execute. The element type cannot be deduced from fn, which is
  // why callers spell out operator() with it.
  auto check = [&]<Complex T>(auto fn, std::string_view name) {
    ++entries;
    names.insert(name);
    if (Runnable(name)) ExpectCleanRefusals<T>(fn, name);
  };
  for (std::size_t i = 0; i < t.kernels64.size(); ++i) {
    // The enumerators start at 0 without gaps and the array has kCount entries, so index and
    // enumerator agree. The cast also picks the simdKernelName overload for this table.
    const auto k = static_cast<simdKernel64>(i);
    EXPECT_NE(simdKernelName(k).find("Complex64Asm"), std::string_view::npos);
    check.template operator()<Complex64>(t.kernels64[i], simdKernelName(k));
  }
  for (std::size_t i = 0; i < t.tableKernels64.size(); ++i) {
    const auto k = static_cast<simdTableKernel64>(i);
    // The lambda supplies the fifth span, giving the kernel the four-argument form that
    // ExpectCleanRefusals runs. The name pattern of the loop above is not tested here, because a
    // name like ForwardAVX2Complex64Radix4Asm does not contain Complex64Asm.
    check.template operator()<Complex64>(
        [&](auto dst, auto src, auto tw, auto scr) {
          return t.tableKernels64[i](dst, src, tw, scr, bitrev);
        },
        simdKernelName(k));
  }
  for (std::size_t i = 0; i < t.kernels128.size(); ++i) {
    const auto k = static_cast<simdKernel128>(i);
    EXPECT_NE(simdKernelName(k).find("Complex128Asm"), std::string_view::npos);
    check.template operator()<Complex128>(t.kernels128[i], simdKernelName(k));
  }
  for (std::size_t i = 0; i < t.tableKernels128.size(); ++i) {
    const auto k = static_cast<simdTableKernel128>(i);
    check.template operator()<Complex128>(
        [&](auto dst, auto src, auto tw, auto scr) {
          return t.tableKernels128[i](dst, src, tw, scr, bitrev);
        },
        simdKernelName(k));
  }
  // One distinct, non-empty name per entry.
  EXPECT_EQ(names.size(), entries);
  // A single empty name would still count as distinct in the size comparison, so it needs its own
  // check.
  EXPECT_FALSE(names.contains(""));
  EXPECT_EQ(simdKernelName(simdKernel64::kCount), "");
}

TEST(SIMDKernelTableTest, ScopedTableIsRestored) {
  const CodeletFunc<Complex64> before = simdKernel(simdKernel64::ForwardSSE3Complex64Asm);
  {
    RecordingKernels rec;
    // Without this the last check would also pass if the recorder never touched the table.
    EXPECT_NE(simdKernel(simdKernel64::ForwardSSE3Complex64Asm), before);
  }
  EXPECT_EQ(simdKernel(simdKernel64::ForwardSSE3Complex64Asm), before);
}

// Bound<T>(n, bind, inverse): a routine of length n with one binder's steps.
template <Complex T, class Bind>
BoundKernel<T> Bound(std::size_t n, Bind bind, bool inverse) {
  // The length must be set before bind runs, because the binder reads it to choose its steps. The
  // kernel pointers are those in the table at this moment.
  BoundKernel<T> k(static_cast<std::int64_t>(n));
  bind(k, inverse);
  return k;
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
      // With no names given every fake declines, so the routine walks through all its steps and
      // the recorder shows the full order.
      RecordingKernels rec;
      const auto r = RunOn<Complex64>(Bound<Complex64>(c.n, bindAVX2Complex64Asm, inverse), c.n);
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(r.clean);
      EXPECT_EQ(rec.Names(), want) << "n=" << c.n;
      for (const auto& call : rec.Calls()) {
        // hasTable tells a five-span call with an empty span from a four-span call, which the size
        // alone could not.
        EXPECT_TRUE(call.hasTable);
        EXPECT_EQ(call.tableSize, 0u) << call.name << " gets an empty fifth span";
      }
    }
  }
  // The first kernel that accepts ends the search.
  RecordingKernels rec({"ForwardAVX2Complex64Radix4Asm"});
  // 256 is 2^8, an even power, so three steps are bound. The first accepts, and the other two must
  // be missing from the recorded names.
  const auto r = RunOn<Complex64>(Bound<Complex64>(256, bindAVX2Complex64Asm, false), 256);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(IsFakeResult(r.dst));
  EXPECT_EQ(rec.Names(), Names{"ForwardAVX2Complex64Radix4Asm"});
}

using Binder64 = void (*)(BoundKernel<Complex64>&, bool);
using Binder128 = void (*)(BoundKernel<Complex128>&, bool);

// The adapters that pass the bit-reversal table give the cached table for n.
TEST(SIMDAdapterTest, TableAdaptersPassTheCachedBitReversalTable) {
  struct Case64 {
    Binder64 bind;
    std::string kernel;  // forward name
  };
  struct Case128 {
    Binder128 bind;
    std::string kernel;
  };
  const std::vector<Case64> cases64 = {
      {bindAVX2StockhamComplex64, "ForwardAVX2StockhamComplex64Asm"},
      {bindAVX512Complex64, "ForwardAVX512Complex64Asm"},
  };
  const std::vector<Case128> cases128 = {
      {bindAVX2Complex128Asm, "ForwardAVX2Complex128Asm"},
      {bindAVX512Complex128, "ForwardAVX512Complex128Asm"},
  };
  for (std::size_t n : {16, 32, 1024}) {
    // The comparison below is by address, so it relies on the cache handing out the same storage
    // for each request of a length. An equal copy of the table would fail.
    const auto table = cachedBitReversalIndices(static_cast<std::int64_t>(n));
    ASSERT_EQ(table.size(), n);
    auto check = [&](const RecordingKernels& rec, const std::string& kernel) {
      // ASSERT leaves only this lambda, but that is enough to keep Calls()[0] from being read when
      // nothing was recorded. A count of one also shows that no second kernel is tried after the
      // refusal.
      ASSERT_EQ(rec.Calls().size(), 1u) << kernel;
      const auto& call = rec.Calls()[0];
      EXPECT_EQ(call.name, kernel);
      EXPECT_EQ(call.tableData, table.data()) << kernel << " n=" << n;
      EXPECT_EQ(call.tableSize, n) << kernel;
    };
    for (bool inverse : {false, true}) {
      for (const auto& c : cases64) {
        RecordingKernels rec;
        EXPECT_FALSE(RunOn<Complex64>(Bound<Complex64>(n, c.bind, inverse), n).ok);
        // Inverted works on a list of names, so the single name is wrapped and the first result
        // taken.
        check(rec, inverse ? Inverted({c.kernel})[0] : c.kernel);
      }
      for (const auto& c : cases128) {
        RecordingKernels rec;
        EXPECT_FALSE(RunOn<Complex128>(Bound<Complex128>(n, c.bind, inverse), n).ok);
        check(rec, inverse ? Inverted({c.kernel})[0] : c.kernel);
      }
    }
  }
}

// The guarded adapters bind nothing for a length that is not a power of
// two, so the routine declines without a call.
TEST(SIMDAdapterTest, GuardedAdaptersBindNothingForOtherLengths) {
  // bindAVX2Complex64Asm does not belong here: it binds its radix-2 kernel even for 96 and 0, as
  // the test by length shows.
  const std::vector<Binder64> guarded64 = {bindAVX2StockhamComplex64, bindAVX512Complex64,
                                           bindSSE2Complex64};
  const std::vector<Binder128> guarded128 = {bindAVX2StockhamComplex128, bindAVX512Complex128};
  // 0 matters because the usual bit test, n & (n - 1) == 0, holds for it although it is no power
  // of two.
  for (std::size_t n : {0, 3, 12, 24, 1000}) {
    for (bool inverse : {false, true}) {
      RecordingKernels rec;
      for (const auto bind : guarded64) {
        const auto k = Bound<Complex64>(n, bind, inverse);
        EXPECT_TRUE(k.Steps().empty()) << "n=" << n;
        const auto r = RunOn<Complex64>(k, n);
        EXPECT_FALSE(r.ok) << "n=" << n;
        EXPECT_TRUE(r.clean);
      }
      for (const auto bind : guarded128) {
        const auto k = Bound<Complex128>(n, bind, inverse);
        // Empty steps mean that the portable Stockham transform sits behind the guard too, not
        // just the kernel.
        EXPECT_TRUE(k.Steps().empty()) << "n=" << n;
        const auto r = RunOn<Complex128>(k, n);
        EXPECT_FALSE(r.ok) << "n=" << n;
        EXPECT_TRUE(r.clean);
      }
      // One recorder covers all the binders of this round. The message is evaluated only on
      // failure, when there is at least one call, so indexing the first one is valid.
      EXPECT_TRUE(rec.Calls().empty()) << "n=" << n << ": " << rec.Calls()[0].name;
    }
  }
}

TEST(SIMDAdapterTest, PlainAdaptersCallTheirKernel) {
  struct Case64 {
    Binder64 bind;
    std::string kernel;
  };
  const std::vector<Case64> cases64 = {
      {bindSSE2Complex64, "ForwardSSE2Complex64Asm"},
      {bindSSE3Complex64Asm, "ForwardSSE3Complex64Asm"},
  };
  for (const auto& c : cases64) {
    for (bool inverse : {false, true}) {
      const std::string kernel = inverse ? Inverted({c.kernel})[0] : c.kernel;
      // Only the fake for the wanted direction accepts, so a binder that ignored the inverse flag
      // would make the routine return false.
      RecordingKernels rec({kernel});
      const auto r = RunOn<Complex64>(Bound<Complex64>(64, c.bind, inverse), 64);
      EXPECT_TRUE(r.ok) << kernel;
      EXPECT_TRUE(IsFakeResult(r.dst));
      EXPECT_EQ(rec.Names(), Names{kernel});
    }
  }
}

// A routine takes its kernels from the table when it is bound: one bound
// before a table is installed never calls that table's entries, one bound
// while it is installed keeps them after it goes.
TEST(SIMDAdapterTest, KernelsAreTakenWhenBinding) {
  const auto before = Bound<Complex64>(64, bindSSE3Complex64Asm, false);
  {
    RecordingKernels rec({"ForwardSSE3Complex64Asm"});
    // The fake would accept if it were reached, so both checks show that the routine still holds
    // the entry it took before the swap.
    const auto r = RunOn<Complex64>(before, 64);
    EXPECT_TRUE(rec.Calls().empty());
    EXPECT_FALSE(IsFakeResult(r.dst));
  }
  // Declared outside the block so that the routine outlives the recorder whose fake it holds.
  BoundKernel<Complex64> during;
  {
    RecordingKernels rec;
    during = Bound<Complex64>(64, bindSSE3Complex64Asm, false);
  }
  EXPECT_EQ(during.Steps().size(), 1u);
  // Compares pointers only and does not run the routine: the step must still differ from the entry
  // that is back in the table.
  EXPECT_NE(during.Steps()[0].plain, simdKernel(simdKernel64::ForwardSSE3Complex64Asm));
}

// The double-precision AVX2 Stockham adapter falls back to the portable
// Stockham transform when its kernel declines; the single-precision one
// does not.
TEST(SIMDAdapterTest, DoublePrecisionStockhamFallsBackToPortable) {
  for (std::size_t n : {1, 2, 8, 16, 1024}) {
    for (bool inverse : {false, true}) {
      for (bool inPlace : {false, true}) {
        // No recorder is installed here, so the table's own kernel goes first and the result must
        // be right whichever step produces it, in both directions, in place or not.
        EXPECT_TRUE(testutil::CheckTransform<Complex128>(
            Bound<Complex128>(n, bindAVX2StockhamComplex128, inverse), n, inverse, inPlace));
      }
    }
  }
  {
    RecordingKernels rec;
    // Every fake declines, so success can come only from the portable step. That step is not a
    // table entry, hence the single recorded name.
    EXPECT_TRUE(RunOn<Complex128>(Bound<Complex128>(8, bindAVX2StockhamComplex128, false), 8).ok);
    EXPECT_EQ(rec.Names(), Names{"ForwardAVX2StockhamComplex128Asm"});
  }
  {
    // A kernel that accepts wins; the portable routine does not run.
    RecordingKernels rec({"InverseAVX2StockhamComplex128Asm"});
    const auto r = RunOn<Complex128>(Bound<Complex128>(64, bindAVX2StockhamComplex128, true), 64);
    EXPECT_TRUE(r.ok);
    // Had the portable transform run after the kernel, it would have overwritten the fake's
    // output.
    EXPECT_TRUE(IsFakeResult(r.dst));
  }
  for (std::size_t n : {8, 16, 1024}) {
    RecordingKernels rec;
    const auto r = RunOn<Complex64>(Bound<Complex64>(n, bindAVX2StockhamComplex64, false), n);
    // The same refusal at lengths that pass the guard now reaches the caller, with no step left to
    // try.
    EXPECT_FALSE(r.ok) << n;
    EXPECT_TRUE(r.clean);
  }
}

}  // namespace
}  // namespace ravel::fft::fft
