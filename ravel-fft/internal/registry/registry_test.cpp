/*
 * Checks that rows added to a codelet registry come back in the documented order and that a lookup
 * picks the first enabled row the given features allow. A small builder makes rows from stub
 * routines, which are compared by name and by address instead of being run as transforms. The
 * typed tests repeat for both precisions and use registries local to each test, so they share no
 * state. One test looks at the process-wide registries, and the last races lock-free readers
 * against a single writer.
 */
#include "ravel-fft/internal/registry/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ravel-fft/internal/cpu/testutil/feature_sets.h"

namespace ravel::fft::registry {
namespace {

using cpu::Features;
namespace fs = cpu::testutil;

// K gives each instantiation its own function, so Stub<1, T> and Stub<2, T> have different
// addresses and a swap of Forward and Inverse inside a row would show. The tests compare these
// pointers and do not call them.
template <int K, class T>
bool Stub(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
  return K >= 0;
}

// Only the address matters to the tests: the registry stores the pointer without calling it.
std::int64_t TwiddleSizeStub(std::int64_t n) { return n + 8; }

template <class T>
void PrepareStub(std::int64_t, bool, std::span<T>) {}

// Builds a DIT row with both stub routines and no prepared twiddle table. With the last two
// arguments left at their defaults, the rank equals the level's number; passing them makes the
// sort rank differ from the level that the feature test reads.
template <class T>
CodeletEntry<T> Row(std::int64_t size, SIMDLevel level, std::int64_t priority,
                    std::string signature,
                    SIMDLevel rankLevel = SIMDLevel::kGeneric,
                    bool belowGeneric = false) {
  CodeletEntry<T> e;
  e.Size = size;
  e.Forward = Stub<1, T>;
  e.Inverse = Stub<2, T>;
  e.Algorithm = KernelStrategy::kDIT;
  e.SIMDLevel = level;
  e.Signature = std::move(signature);
  e.Priority = priority;
  e.KernelType = KernelType::kDIT;
  e.RankLevel = rankLevel;
  e.RankBelowGeneric = belowGeneric;
  return e;
}

// Copies the names out in list order, so one vector comparison checks both which rows are present
// and how they are sorted.
template <class T>
std::vector<std::string> Signatures(std::span<const CodeletEntry<T>> rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.Signature);
  return out;
}

TEST(SIMDLevelTest, Names) {
  EXPECT_EQ(String(SIMDLevel::kGeneric), "generic");
  EXPECT_EQ(String(SIMDLevel::kSSE2), "sse2");
  EXPECT_EQ(String(SIMDLevel::kSSE3), "sse3");
  EXPECT_EQ(String(SIMDLevel::kAVX2), "avx2");
  EXPECT_EQ(String(SIMDLevel::kAVX512), "avx512");
  EXPECT_EQ(String(SIMDLevel::kNEON), "neon");
  // The enum has a fixed 8-bit underlying type, so casting 6, one past kNEON, or 255, the largest
  // value, is well defined. Neither matches a case, and String reaches its final return.
  EXPECT_EQ(String(static_cast<SIMDLevel>(6)), "unknown");
  EXPECT_EQ(String(static_cast<SIMDLevel>(255)), "unknown");
  EXPECT_EQ(String(KernelType::kCore), "core");
  EXPECT_EQ(String(KernelType::kDIT), "dit");
  EXPECT_EQ(String(static_cast<KernelType>(2)), "unknown");
  EXPECT_EQ(String(static_cast<KernelType>(-1)), "unknown");
}

TEST(SupportsLevelTest, EveryLevelUnderEveryFeatureSet) {
  // Expected usability of levels 0..6 per feature set.
  const std::map<std::string, std::vector<bool>> want = {
      {"generic_forced", {true, false, false, false, false, false, false}},
      {"sse2", {true, true, false, false, false, false, false}},
      {"sse3", {true, true, true, false, false, false, false}},
      {"avx2_no_fma", {true, true, true, false, false, false, false}},
      {"avx2_fma", {true, true, true, true, false, false, false}},
      {"avx512", {true, true, true, true, true, false, false}},
      {"avx512_no_avx2", {true, true, true, false, false, false, false}},
  };
  for (const auto& set : fs::AllFeatureSets()) {
    SCOPED_TRACE(set.name);
    // at() throws for a name the table lacks, so a newly added feature set fails here until it
    // gets its own line of expectations.
    const auto& row = want.at(set.name);
    // Level 6 has no enumerator, which checks that an undefined level is refused even under the
    // richest set.
    for (int level = 0; level <= 6; ++level) {
      EXPECT_EQ(SupportsLevel(static_cast<SIMDLevel>(level), set.features),
                row[static_cast<std::size_t>(level)])
          << "level " << level;
    }
  }
  // No line of the table expects level 5 to pass, so NEON gets a feature set of its own.
  // ForceGeneric must then outweigh the feature that is present.
  Features neon;
  neon.HasNEON = true;
  EXPECT_TRUE(SupportsLevel(SIMDLevel::kNEON, neon));
  neon.ForceGeneric = true;
  EXPECT_FALSE(SupportsLevel(SIMDLevel::kNEON, neon));
  // FMA alone must not open level 3, which needs HasAVX2 as well.
  Features fmaOnly;
  fmaOnly.HasFMA = true;
  EXPECT_FALSE(SupportsLevel(SIMDLevel::kAVX2, fmaOnly));
  // AVX-512 needs AVX2 and FMA beside the foundation instructions.
  Features avx512 = fs::AVX512Features();
  EXPECT_TRUE(SupportsLevel(SIMDLevel::kAVX512, avx512));
  avx512.HasFMA = false;
  EXPECT_FALSE(SupportsLevel(SIMDLevel::kAVX512, avx512));
  avx512 = fs::AVX512Features();
  avx512.HasAVX2 = false;
  EXPECT_FALSE(SupportsLevel(SIMDLevel::kAVX512, avx512));
}

template <class T>
class RegistryTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
// Each TYPED_TEST below is instantiated once per element type, with TypeParam naming the current
// one.
TYPED_TEST_SUITE(RegistryTest, ElementTypes);

// A size with a row at every level, plus the special rows.
template <class T>
void FillLadder(CodeletRegistry<T>& reg, std::int64_t n) {
  // Registered out of order on purpose.
  reg.Register(Row<T>(n, SIMDLevel::kGeneric, 0, "g0"));
  reg.Register(Row<T>(n, SIMDLevel::kAVX2, 0, "avx2"));
  reg.Register(Row<T>(n, SIMDLevel::kGeneric, 0, "below", SIMDLevel::kGeneric,
                      /*belowGeneric=*/true));
  reg.Register(Row<T>(n, SIMDLevel::kSSE2, 0, "sse2"));
  // Priority -1 keeps the row in the list but makes Lookup skip it, even when AVX-512 is
  // available.
  reg.Register(Row<T>(n, SIMDLevel::kAVX512, -1, "avx512_disabled"));
  // RankLevel gives this row rank 3, yet it still needs AVX-512 to run, so its position and its
  // usability come from different levels.
  reg.Register(
      Row<T>(n, SIMDLevel::kAVX512, 10, "avx512_as_avx2", SIMDLevel::kAVX2));
  reg.Register(Row<T>(n, SIMDLevel::kGeneric, 5, "g5"));
  reg.Register(Row<T>(n, SIMDLevel::kSSE3, 0, "sse3"));
  reg.Register(Row<T>(n, SIMDLevel::kAVX512, 0, "avx512"));
}

TYPED_TEST(RegistryTest, OrderIsRankThenPriorityThenRegistration) {
  CodeletRegistry<TypeParam> reg;
  FillLadder(reg, 1024);
  // Ranks run 4, 4, 3, 3, 2, 1, 0, 0, -1. Within rank 4 priority 0 beats -1, within rank 3
  // priority 10 beats 0, and within rank 0 priority 5 beats 0. The disabled row is still listed.
  EXPECT_EQ(
      Signatures<TypeParam>(reg.List(1024)),
      (std::vector<std::string>{"avx512", "avx512_disabled", "avx512_as_avx2",
                                "avx2", "sse3", "sse2", "g5", "g0", "below"}));
}

TYPED_TEST(RegistryTest, LookupUnderEveryFeatureSet) {
  CodeletRegistry<TypeParam> reg;
  FillLadder(reg, 1024);
  const std::map<std::string, std::string> want = {
      {"generic_forced", "g5"}, {"sse2", "sse2"},     {"sse3", "sse3"},
      {"avx2_no_fma", "sse3"},  {"avx2_fma", "avx2"}, {"avx512", "avx512"},
      {"avx512_no_avx2", "sse3"},
  };
  for (const auto& set : fs::AllFeatureSets()) {
    SCOPED_TRACE(set.name);
    // With avx2_fma, for example, the walk passes avx512 (unsupported), avx512_disabled (negative
    // priority) and avx512_as_avx2 (still needs AVX-512) before it stops at avx2.
    const CodeletEntry<TypeParam>* row = reg.Lookup(1024, set.features);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Signature, want.at(set.name));
    EXPECT_EQ(row->Size, 1024);
  }
  // AVX-512 without AVX2 and FMA: no AVX-512 row qualifies (their kernels
  // use AVX2 and FMA instructions too).
  Features only512 = fs::SSE3Features();
  only512.HasAVX512 = true;
  EXPECT_EQ(reg.Lookup(1024, only512)->Signature, "sse3");
  // Adding AVX2 without FMA changes nothing, since the plain AVX2 row needs both too; the result
  // moves from sse3 straight to avx512 once FMA is set.
  only512.HasAVX2 = true;
  EXPECT_EQ(reg.Lookup(1024, only512)->Signature, "sse3");
  only512.HasFMA = true;
  EXPECT_EQ(reg.Lookup(1024, only512)->Signature, "avx512");
  // No features at all: the best generic row.
  EXPECT_EQ(reg.Lookup(1024, Features{})->Signature, "g5");
}

// A table registered at once gives the same lists as its rows registered one
// by one, on top of rows already there; a list published before stays as it
// was.
TYPED_TEST(RegistryTest, TableRegistersLikeItsRows) {
  CodeletRegistry<TypeParam> one;
  CodeletRegistry<TypeParam> table;
  // Both registries start with the same row, so the table is merged into an existing list and not
  // only into an empty one.
  one.Register(Row<TypeParam>(1024, SIMDLevel::kSSE2, 3, "before"));
  table.Register(Row<TypeParam>(1024, SIMDLevel::kSSE2, 3, "before"));
  CodeletRegistry<TypeParam> scratch;
  FillLadder(scratch, 1024);
  FillLadder(scratch, 64);
  std::vector<CodeletEntry<TypeParam>> rows;
  for (std::int64_t n : {1024, 64}) {
    // The rows arrive already sorted within each size, because they are read back from the scratch
    // registry's lists.
    for (const auto& r : scratch.List(n)) rows.push_back(r);
  }
  // Size 1024 comes up again after the rows of 64, so RegisterTable has to find the list it
  // already opened for 1024. The row ties with "before" at rank 1 and priority 3 and must land
  // directly behind it.
  rows.push_back(Row<TypeParam>(1024, SIMDLevel::kSSE2, 3, "after"));
  for (const auto& r : rows) one.Register(r);
  // Taken before the table is registered, this span must still show its single row afterwards,
  // although the current list for 1024 has grown.
  const std::span<const CodeletEntry<TypeParam>> before = table.List(1024);
  table.RegisterTable(rows);
  for (std::int64_t n : {1024, 64}) {
    EXPECT_EQ(Signatures<TypeParam>(table.List(n)), Signatures<TypeParam>(one.List(n))) << n;
  }
  EXPECT_EQ(Signatures<TypeParam>(before), (std::vector<std::string>{"before"}));
  // An empty table returns early and publishes no new map.
  table.RegisterTable({});
  EXPECT_EQ(table.List(1024).size(), one.List(1024).size());
}

TYPED_TEST(RegistryTest, RankLevelSortsButSIMDLevelDecides) {
  CodeletRegistry<TypeParam> reg;
  reg.Register(Row<TypeParam>(4096, SIMDLevel::kAVX2, 0, "avx2"));
  reg.Register(Row<TypeParam>(4096, SIMDLevel::kAVX512, 10, "avx512_as_avx2",
                              SIMDLevel::kAVX2));
  reg.Register(Row<TypeParam>(4096, SIMDLevel::kSSE3, 50, "sse3"));
  // Among the AVX2 rows by priority; above every SSE row whatever its
  // priority.
  EXPECT_EQ(Signatures<TypeParam>(reg.List(4096)),
            (std::vector<std::string>{"avx512_as_avx2", "avx2", "sse3"}));
  // The AVX-512 row wins on priority 10 within rank 3. Without AVX-512 the same walk moves on to
  // the plain AVX2 row, and without FMA to the SSE3 row.
  EXPECT_EQ(reg.Lookup(4096, fs::AVX512Features())->Signature,
            "avx512_as_avx2");
  EXPECT_EQ(reg.Lookup(4096, fs::AVX2FMAFeatures())->Signature, "avx2");
  EXPECT_EQ(reg.Lookup(4096, fs::AVX2NoFMAFeatures())->Signature, "sse3");
}

TYPED_TEST(RegistryTest, MissingAndDisabledSizesGiveNone) {
  CodeletRegistry<TypeParam> reg;
  // A new registry already has an empty map published, so lookups work before the first Register
  // and find no size.
  EXPECT_EQ(reg.Lookup(64, fs::AVX512Features()), nullptr);
  EXPECT_TRUE(reg.List(64).empty());
  // A size whose rows are all disabled gives no lookup result, but List still returns both rows:
  // callers that walk a list must check Priority themselves.
  reg.Register(Row<TypeParam>(64, SIMDLevel::kGeneric, -1, "off1"));
  reg.Register(Row<TypeParam>(64, SIMDLevel::kAVX2, -5, "off2"));
  EXPECT_EQ(reg.Lookup(64, fs::AVX512Features()), nullptr);
  EXPECT_EQ(reg.List(64).size(), 2u);
  // Only rows nobody can run: none.
  reg.Register(Row<TypeParam>(128, static_cast<SIMDLevel>(9), 0, "alien"));
  // The AVX-512 feature set has no NEON, so this row fails the level test just as the undefined
  // level 9 does, although that one ranks highest.
  reg.Register(Row<TypeParam>(128, SIMDLevel::kNEON, 0, "neon"));
  EXPECT_EQ(reg.Lookup(128, fs::AVX512Features()), nullptr);
  // Size 32 was never registered; a lookup does not fall back to a neighbouring size such as 64.
  EXPECT_EQ(reg.Lookup(32, fs::AVX512Features()), nullptr);
}

TYPED_TEST(RegistryTest, EqualRowsKeepRegistrationOrder) {
  CodeletRegistry<TypeParam> reg;
  reg.Register(Row<TypeParam>(256, SIMDLevel::kSSE2, 3, "first"));
  reg.Register(Row<TypeParam>(256, SIMDLevel::kSSE2, 3, "second"));
  reg.Register(Row<TypeParam>(256, SIMDLevel::kGeneric, 9, "generic"));
  reg.Register(Row<TypeParam>(256, SIMDLevel::kSSE2, 3, "third"));
  reg.Register(Row<TypeParam>(256, SIMDLevel::kSSE3, 0, "sse3"));
  reg.Register(Row<TypeParam>(256, SIMDLevel::kSSE2, 4, "better"));
  reg.Register(Row<TypeParam>(256, SIMDLevel::kSSE2, 3, "first"));  // duplicate
  // SSE3 has rank 2 and comes first despite priority 0. The SSE2 rows follow with priority 4 and
  // then the four rows of priority 3 as registered, the duplicate included. The generic row's
  // priority 9 cannot lift it out of rank 0.
  EXPECT_EQ(Signatures<TypeParam>(reg.List(256)),
            (std::vector<std::string>{"sse3", "better", "first", "second",
                                      "third", "first", "generic"}));
  // The sse3 row heads the list but is unsupported here, so the walk continues to the best SSE2
  // row.
  EXPECT_EQ(reg.Lookup(256, fs::SSE2Features())->Signature, "better");
}

TYPED_TEST(RegistryTest, BelowGenericRowComesLast) {
  CodeletRegistry<TypeParam> reg;
  // Priority 100 does not help this row: RankBelowGeneric gives it rank -1, behind even the
  // disabled generic row at rank 0.
  reg.Register(Row<TypeParam>(16, SIMDLevel::kSSE3, 100, "sse3_below",
                              SIMDLevel::kGeneric, true));
  reg.Register(Row<TypeParam>(16, SIMDLevel::kGeneric, -3, "generic_off"));
  reg.Register(Row<TypeParam>(16, SIMDLevel::kGeneric, 0, "generic"));
  EXPECT_EQ(Signatures<TypeParam>(reg.List(16)),
            (std::vector<std::string>{"generic", "generic_off", "sse3_below"}));
  // The processor could run the SSE3 row, but the walk meets the enabled generic row first.
  EXPECT_EQ(reg.Lookup(16, fs::SSE3Features())->Signature, "generic");
  EXPECT_EQ(CodeletEntry<TypeParam>(reg.List(16)[2]).rank(), -1);
}

TYPED_TEST(RegistryTest, RowsKeepEveryFieldAndSizesStaySeparate) {
  CodeletRegistry<TypeParam> reg;
  CodeletEntry<TypeParam> row =
      Row<TypeParam>(512, SIMDLevel::kAVX2, 7, "dit512_radix8ladder_avx2");
  row.TwiddleSize = TwiddleSizeStub;
  row.PrepareTwiddle = PrepareStub<TypeParam>;
  // Replaces the kDIT that Row sets, so the check below proves that the registry keeps the
  // caller's value.
  row.KernelType = KernelType::kCore;
  reg.Register(row);
  reg.Register(Row<TypeParam>(8, SIMDLevel::kGeneric, 0, "dit8"));
  reg.Register(Row<TypeParam>(65536, SIMDLevel::kGeneric, 0, "dit65536"));
  const CodeletEntry<TypeParam>* got = reg.Lookup(512, fs::AVX2FMAFeatures());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Forward, (Stub<1, TypeParam>));
  EXPECT_EQ(got->Inverse, (Stub<2, TypeParam>));
  EXPECT_EQ(got->Algorithm, KernelStrategy::kDIT);
  EXPECT_EQ(got->Priority, 7);
  EXPECT_EQ(got->KernelType, KernelType::kCore);
  EXPECT_EQ(got->TwiddleSize, TwiddleSizeStub);
  EXPECT_EQ(got->PrepareTwiddle, PrepareStub<TypeParam>);
  // RankLevel was left at zero, so the rank falls back to the number of kAVX2.
  EXPECT_EQ(got->rank(), 3);
  EXPECT_EQ(reg.Lookup(8, Features{})->Signature, "dit8");
  EXPECT_EQ(reg.Lookup(65536, Features{})->Signature, "dit65536");
  // The only row for 512 needs AVX2, and rows of other sizes are not considered.
  EXPECT_EQ(reg.Lookup(512, Features{}), nullptr);
}

TYPED_TEST(RegistryTest, PublishedListsNeverChange) {
  CodeletRegistry<TypeParam> reg;
  reg.Register(Row<TypeParam>(32, SIMDLevel::kGeneric, 0, "a"));
  // The span and the row pointer both refer to the first published list. Each later Register of
  // size 32 builds a new list, so these must keep reading the old one.
  const std::span<const CodeletEntry<TypeParam>> before = reg.List(32);
  const CodeletEntry<TypeParam>* row = reg.Lookup(32, Features{});
  for (int i = 0; i < 50; ++i) {
    reg.Register(Row<TypeParam>(32, SIMDLevel::kGeneric, 1, "b"));
    // The remainder binds tighter than the shift, so the sizes run from 64 to 8192 and i = 9 gives
    // 128. Size 32 is not among them, but the map is still republished each time.
    reg.Register(Row<TypeParam>(64 << i % 8, SIMDLevel::kSSE2, 0, "c"));
  }
  // Stops the test before before[0] is read if the old span has changed length.
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].Signature, "a");
  EXPECT_EQ(row->Signature, "a");
  // One "a" plus fifty "b" rows. Priority 1 puts the "b" rows ahead, so a new lookup no longer
  // returns "a".
  EXPECT_EQ(reg.List(32).size(), 51u);
  EXPECT_EQ(reg.Lookup(32, Features{})->Signature, "b");
}

TEST(RegistryGlobalsTest, OnePerPrecision) {
  // Repeated calls must return the same object, and RegistryOf must reach that same object by
  // element type.
  EXPECT_EQ(&Registry64(), &Registry64());
  EXPECT_EQ(&Registry128(), &Registry128());
  EXPECT_EQ(&RegistryOf<Complex64>(), &Registry64());
  EXPECT_EQ(&RegistryOf<Complex128>(), &Registry128());
  // A registry made this way is separate from the process-wide one and does not receive the
  // library's rows.
  auto fresh = NewCodeletRegistry<Complex64>();
  EXPECT_TRUE(fresh->List(1024).empty());
  // The process registries come filled.
  EXPECT_FALSE(Registry64().List(1024).empty());
  EXPECT_FALSE(Registry128().List(1024).empty());
}

// Readers walk and look up while one writer registers rows of one size with
// rising priority. Every list a reader sees must be a complete, ordered
// snapshot: its length never shrinks, it holds rows 0..k-1 of the writer, and
// the lookup returns the head of some snapshot.
TEST(RegistryConcurrentTest, LockFreeReadersRaceRegister) {
  auto reg = NewCodeletRegistry<Complex64>();
  constexpr int kRows = 300;
  constexpr std::int64_t kSize = 2048;
  // Registered before the readers start, so the raced list is never empty. Its priority of -1 puts
  // it behind the writer's rows and keeps Lookup from returning it.
  reg->Register(Row<Complex64>(kSize, SIMDLevel::kGeneric, -1, "seed"));
  std::atomic<bool> done{false};
  // Readers count mismatches here, and the main thread asserts once after the joins.
  std::atomic<int> faults{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      // Each reader keeps its own last length, since successive loads in one thread must not go
      // back to an older map.
      std::size_t lastLen = 0;
      const Features f = fs::AVX2FMAFeatures();
      while (!done.load(std::memory_order_acquire)) {
        const auto rows = reg->List(kSize);
        if (rows.size() < lastLen) faults.fetch_add(1);
        lastLen = rows.size();
        // Rising priorities sort newest first; the seed (-1) sits last.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
          // With four rows the list is r2, r1, r0, seed, so index 0 expects 4 - 2 - 0 = 2. The
          // loop stops before the seed, which is checked separately.
          const std::string want = "r" + std::to_string(rows.size() - 2 - i);
          if (rows[i].Signature != want || rows[i].Size != kSize) {
            faults.fetch_add(1);
          }
        }
        if (!rows.empty() && rows.back().Signature != "seed")
          faults.fetch_add(1);
        // Lookup loads the map again and may see a newer one than List did, so only the kind of
        // row is checked. A null result is valid while the seed is the only row.
        const CodeletEntry<Complex64>* best = reg->Lookup(kSize, f);
        if (best != nullptr &&
            (best->Priority < 0 || best->Signature[0] != 'r')) {
          faults.fetch_add(1);
        }
        // The writer uses size 2048 and sizes 64 to 363, so 2049 must stay absent in any snapshot.
        if (reg->Lookup(kSize + 1, f) != nullptr) faults.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < kRows; ++i) {
    // One rank for all rows and rising priorities: newest first.
    reg->Register(
        Row<Complex64>(kSize, SIMDLevel::kGeneric, i, "r" + std::to_string(i)));
    // Other sizes change the map around the raced size.
    reg->Register(Row<Complex64>(64 + i, SIMDLevel::kSSE2, 0, "other"));
  }
  done.store(true, std::memory_order_release);
  // The threads hold references to locals of this test, so they must finish before it returns and
  // before the fault count is read.
  for (auto& th : readers) th.join();
  EXPECT_EQ(faults.load(), 0);
}

}  // namespace
}  // namespace ravel::fft::registry
