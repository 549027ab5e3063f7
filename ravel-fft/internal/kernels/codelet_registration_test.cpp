// The registration tables: their rows, what the process registries return
// for every registered size under every feature set, and that every row's
// routines transform correctly with the tables a plan gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/testutil/sweep.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/kernels/codelet_rows.h"
#include "ravel-fft/internal/kernels/codelets_radix4.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/testutil/codelet_check.h"
#include "ravel-fft/testutil/codelet_selection.h"
#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::kernels {
namespace {

namespace fs = cpu::testutil;
using registry::SIMDLevel;

template <Complex T>
struct Tables;

template <>
struct Tables<Complex64> {
  static std::vector<std::span<const CodeletRow<Complex64>>> All() {
    return {ditCodeletRows64(), sse2DITCodeletRows64(), avx2DITCodeletRows64(),
            avx512DITCodeletRows64()};
  }
  static constexpr std::size_t kCounts[] = {44, 22, 26, 19};
  using RegisterFunc = void (*)(registry::CodeletRegistry<Complex64>&);
  static constexpr RegisterFunc kRegister[] = {registerDITCodelets64, registerSSE2DITCodelets64,
                                               registerAVX2DITCodelets64,
                                               registerAVX512DITCodelets64};
};

template <>
struct Tables<Complex128> {
  static std::vector<std::span<const CodeletRow<Complex128>>> All() {
    return {ditCodeletRows128(), sse2DITCodeletRows128(), avx2DITCodeletRows128(),
            avx512DITCodeletRows128()};
  }
  static constexpr std::size_t kCounts[] = {43, 22, 22, 14};
  using RegisterFunc = void (*)(registry::CodeletRegistry<Complex128>&);
  static constexpr RegisterFunc kRegister[] = {registerDITCodelets128, registerSSE2DITCodelets128,
                                               registerAVX2DITCodelets128,
                                               registerAVX512DITCodelets128};
};

template <Complex T>
std::vector<CodeletRow<T>> AllRows() {
  std::vector<CodeletRow<T>> rows;
  for (auto table : Tables<T>::All()) rows.insert(rows.end(), table.begin(), table.end());
  return rows;
}

template <Complex T>
std::vector<std::string> Signatures(std::span<const registry::CodeletEntry<T>> rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.Signature);
  return out;
}

template <class T>
class CodeletRegistrationTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(CodeletRegistrationTest, ElementTypes);

// ---------------------------------------------------------------------------
// The tables

TYPED_TEST(CodeletRegistrationTest, RowCountsPerTable) {
  using T = TypeParam;
  const auto tables = Tables<T>::All();
  ASSERT_EQ(tables.size(), 4u);
  std::size_t total = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i].size(), Tables<T>::kCounts[i]) << "table " << i;
    total += tables[i].size();
    // The table's routine registers exactly its rows.
    registry::CodeletRegistry<T> fresh;
    Tables<T>::kRegister[i](fresh);
    std::size_t registered = 0;
    std::set<std::int64_t> sizes;
    for (const CodeletRow<T>& row : tables[i]) sizes.insert(row.Size);
    for (std::int64_t n : sizes) registered += fresh.List(n).size();
    EXPECT_EQ(registered, tables[i].size()) << "table " << i;
  }
  const std::size_t want = std::same_as<T, Complex64> ? 111 : 101;
  EXPECT_EQ(total, want);
}

// The process registries hold exactly what the eight routines register, in
// their order: every image sees the same rows.
TYPED_TEST(CodeletRegistrationTest, ProcessRegistriesHoldEveryRowInOrder) {
  using T = TypeParam;
  registry::CodeletRegistry<Complex64> r64;
  registry::CodeletRegistry<Complex128> r128;
  registry::fillCodeletRegistries(r64, r128);
  const registry::CodeletRegistry<T>& fresh = [&]() -> const registry::CodeletRegistry<T>& {
    if constexpr (std::same_as<T, Complex64>) {
      return r64;
    } else {
      return r128;
    }
  }();
  for (std::int64_t n : testutil::kRegisteredSizes) {
    EXPECT_EQ(Signatures<T>(registry::RegistryOf<T>().List(n)), Signatures<T>(fresh.List(n))) << n;
    EXPECT_FALSE(fresh.List(n).empty()) << n;
  }
  for (std::int64_t n : {0, 1, 2, 3, 12, 383, 385, 1000, 131072}) {
    EXPECT_TRUE(fresh.List(n).empty()) << n;
  }
}

// Every row: a signature "dit<n>_..._<level>", both routines, both or
// neither prepared-table function (a prepared table longer than the plain
// one), the avx2 rank only on the four AVX-512 radix-2 rows, signatures
// unique within a precision and level.
TYPED_TEST(CodeletRegistrationTest, EveryRowIsWellFormed) {
  using T = TypeParam;
  std::set<std::string> seen;
  for (const CodeletRow<T>& row : AllRows<T>()) {
    const std::string sig(row.Signature);
    SCOPED_TRACE(sig);
    const std::string prefix = "dit" + std::to_string(row.Size) + "_";
    const std::string suffix = "_" + std::string(registry::String(row.Level));
    EXPECT_EQ(sig.rfind(prefix, 0), 0u);
    EXPECT_TRUE(sig.size() > suffix.size() &&
                sig.compare(sig.size() - suffix.size(), suffix.size(), suffix) == 0);
    EXPECT_NE(row.Forward, nullptr);
    EXPECT_NE(row.Inverse, nullptr);
    EXPECT_NE(row.Forward, row.Inverse);
    EXPECT_EQ(row.TwiddleSize == nullptr, row.PrepareTwiddle == nullptr);
    if (row.TwiddleSize != nullptr) {
      EXPECT_GT(row.TwiddleSize(row.Size), row.Size);
    }
    const bool rankedAsAVX2 = row.Level == SIMDLevel::kAVX512 && row.Size >= 1024 &&
                              sig == "dit" + std::to_string(row.Size) + "_radix2_avx512";
    EXPECT_EQ(row.RankLevel, rankedAsAVX2 ? SIMDLevel::kAVX2 : SIMDLevel::kGeneric);
    EXPECT_TRUE(seen.insert(sig).second) << "duplicate";
    const registry::CodeletEntry<T> e = row.Entry();
    EXPECT_EQ(e.Algorithm, fftypes::KernelStrategy::kDIT);
    EXPECT_FALSE(e.RankBelowGeneric);
    EXPECT_EQ(e.Signature, sig);
  }
}

// The portable 384-point row runs the portable instantiation, the AVX2 row
// its own; the one AVX2 row on portable code is the double-precision
// 4-point row.
TYPED_TEST(CodeletRegistrationTest, GenericRowsRunNoAVX2Code) {
  using T = TypeParam;
  const auto rows = registry::RegistryOf<T>().List(384);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Signature, "dit384_mixed_avx2");
  EXPECT_EQ(rows[1].Signature, "dit384_mixed_generic");
  EXPECT_NE(rows[0].Forward, rows[1].Forward);
  EXPECT_NE(rows[0].Inverse, rows[1].Inverse);
  // The double-precision 4-point AVX2 row runs the portable 4-point pair.
  if constexpr (std::same_as<T, Complex128>) {
    const auto* avx2 = registry::Registry128().Lookup(4, fs::AVX2FMAFeatures());
    ASSERT_NE(avx2, nullptr);
    EXPECT_EQ(avx2->Signature, "dit4_radix4_avx2");
    EXPECT_EQ(avx2->Forward, &forwardDIT4Radix4Complex128);
    EXPECT_EQ(avx2->Inverse, &inverseDIT4Radix4Complex128);
  }
}

// ---------------------------------------------------------------------------
// Lookups

TYPED_TEST(CodeletRegistrationTest, LookupWinnersUnderEveryFeatureSet) {
  using T = TypeParam;
  const auto& reg = registry::RegistryOf<T>();
  const auto sets = fs::AllFeatureSets();
  ASSERT_EQ(sets.size(), 7u);
  for (const auto& set : sets) {
    SCOPED_TRACE(set.name);
    const auto winners = testutil::ExpectedWinners(set.name);
    ASSERT_EQ(winners.size(), std::size(testutil::kRegisteredSizes));
    for (const testutil::Winner& w : winners) {
      const registry::CodeletEntry<T>* row = reg.Lookup(w.n, set.features);
      ASSERT_NE(row, nullptr) << w.n;
      const std::string_view want = std::same_as<T, Complex64> ? w.single : w.dbl;
      EXPECT_EQ(row->Signature, want) << w.n;
      EXPECT_EQ(row->Size, w.n);
      EXPECT_TRUE(registry::SupportsLevel(row->SIMDLevel, set.features)) << w.n;
    }
    for (std::int64_t n : {1, 2, 3, 12, 1000, 131072}) {
      EXPECT_EQ(reg.Lookup(n, set.features), nullptr) << n;
    }
  }
}

// Rows equal in level and priority keep their registration order.
TYPED_TEST(CodeletRegistrationTest, TiesKeepRegistrationOrder) {
  using T = TypeParam;
  const auto& reg = registry::RegistryOf<T>();
  auto before = [&](std::int64_t n, const char* first, const char* second) {
    const std::vector<std::string> sigs = Signatures<T>(reg.List(n));
    const auto a = std::find(sigs.begin(), sigs.end(), first);
    const auto b = std::find(sigs.begin(), sigs.end(), second);
    ASSERT_NE(a, sigs.end()) << first;
    ASSERT_NE(b, sigs.end()) << second;
    EXPECT_LT(a, b) << first << " before " << second;
  };
  before(512, "dit512_radix16x32_generic", "dit512_splitradix_generic");
  before(1024, "dit1024_radix32x32_generic", "dit1024_splitradix_generic");
  if constexpr (std::same_as<T, Complex64>) {
    before(128, "dit128_radix4_then2_sse3", "dit128_radix2_sse3");
  }
}

// Rows registered but never returned: the double-precision 4-point AVX-512
// row (priority -1) and the four single-precision AVX-512 radix-2 rows,
// which sort among the AVX2 rows after all of them.
TYPED_TEST(CodeletRegistrationTest, RowsNeverReturned) {
  using T = TypeParam;
  const auto& reg = registry::RegistryOf<T>();
  std::vector<cpu::Features> sets;
  for (const auto& set : fs::AllFeatureSets()) sets.push_back(set.features);
  cpu::Features everything = fs::AVX512Features();
  everything.HasNEON = true;
  sets.push_back(everything);
  if constexpr (std::same_as<T, Complex128>) {
    ASSERT_FALSE(reg.List(4).empty());
    EXPECT_EQ(reg.List(4)[0].Signature, "dit4_radix4_avx512");
    EXPECT_LT(reg.List(4)[0].Priority, 0);
    for (const cpu::Features& f : sets) {
      EXPECT_NE(reg.Lookup(4, f)->Signature, "dit4_radix4_avx512");
    }
  } else {
    for (std::int64_t n : {1024, 4096, 8192, 16384}) {
      const std::string radix2 = "dit" + std::to_string(n) + "_radix2_avx512";
      for (const cpu::Features& f : sets) EXPECT_NE(reg.Lookup(n, f)->Signature, radix2) << n;
      const auto rows = reg.List(n);
      const auto at = std::find_if(rows.begin(), rows.end(),
                                   [&](const auto& r) { return r.Signature == radix2; });
      ASSERT_NE(at, rows.end()) << n;
      for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->SIMDLevel == SIMDLevel::kAVX2) {
          EXPECT_LT(it, at) << it->Signature;
        } else if (it->SIMDLevel < SIMDLevel::kAVX2) {
          EXPECT_GT(it, at) << it->Signature;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Every row transforms

// Runnable(row): the processor has the row's level (the kernels' own tests
// run the others, the AVX-512 ones on an emulated copy).
template <Complex T>
bool Runnable(const CodeletRow<T>& row, const cpu::Features& real) {
  return registry::SupportsLevel(row.Level, real);
}

// The table a plan hands the row's routine for one direction: the prepared
// one when the row has prepared-table functions, else the plain one.
template <Complex T>
struct RowTables {
  memory::AlignedBuffer<T> plain, forward, inverse;
  std::span<const T> For(bool inv) const {
    const auto& t = inv ? inverse : forward;
    return t.empty() ? plain.span() : t.span();
  }
  // Bind(row, inv): the row's routine of one direction with that table in
  // place of whatever table the caller passes.
  fftypes::Kernel<T> Bind(const CodeletRow<T>& row, bool inv) const {
    const fftypes::CodeletFunc<T> fn = inv ? row.Inverse : row.Forward;
    return [fn, table = For(inv)](std::span<T> dst, std::span<const T> src, std::span<const T>,
                                  std::span<T> scratch) { return fn(dst, src, table, scratch); };
  }
};

template <Complex T>
RowTables<T> MakeTables(const CodeletRow<T>& row) {
  RowTables<T> t;
  t.plain = math::ComputeTwiddleFactors<T>(row.Size);
  if (row.TwiddleSize != nullptr && row.TwiddleSize(row.Size) > 0) {
    for (bool inv : {false, true}) {
      auto& dst = inv ? t.inverse : t.forward;
      dst = memory::AllocAligned<T>(row.TwiddleSize(row.Size));
      row.PrepareTwiddle(row.Size, inv, dst.span());
    }
  }
  return t;
}

TYPED_TEST(CodeletRegistrationTest, EveryRowTransformsWithItsTables) {
  using T = TypeParam;
  const cpu::Features real = cpu::DetectFeatures();
  std::size_t i = 0;
  for (const CodeletRow<T>& row : AllRows<T>()) {
    if (!base::testutil::Sampled(i++)) continue;
    SCOPED_TRACE(std::string(row.Signature));
    if (!Runnable(row, real)) {
      std::cout << "[ skipped  ] " << row.Signature << ": this processor lacks level "
                << registry::String(row.Level) << "\n";
      continue;
    }
    const RowTables<T> tables = MakeTables(row);
    const std::size_t n = static_cast<std::size_t>(row.Size);
    for (bool inv : {false, true}) {
      const fftypes::Kernel<T> withTable = tables.Bind(row, inv);
      EXPECT_TRUE(testutil::CheckTransform<T>(withTable, n, inv, /*in_place=*/false));
      EXPECT_TRUE(testutil::CheckTransform<T>(withTable, n, inv, /*in_place=*/true));
    }
  }
}

// Every row with dst, src and scratch overlapping one another (the shapes of
// CheckAliasing): a refusal that writes nothing, or the separate-array
// result. Rows of a level this processor lacks are skipped here; the
// AVX-512 ones run through their emulated copy in the kernels' own tests.
TYPED_TEST(CodeletRegistrationTest, OverlappingArraysAreRefusedOrServed) {
  using T = TypeParam;
  const cpu::Features real = cpu::DetectFeatures();
  for (const CodeletRow<T>& row : AllRows<T>()) {
    SCOPED_TRACE(std::string(row.Signature));
    if (!Runnable(row, real)) continue;
    const RowTables<T> tables = MakeTables(row);
    for (bool inv : {false, true}) {
      const fftypes::Kernel<T> withTable = tables.Bind(row, inv);
      EXPECT_TRUE(testutil::CheckAliasing<T>(withTable, static_cast<std::size_t>(row.Size)))
          << (inv ? "inverse" : "forward");
    }
  }
}

// Every row on a fixed-size SIMD kernel keeps the kernel's refusals (a
// source of exactly n elements, every other array at least n), whatever
// the processor: a refusal comes before any SIMD code.
TYPED_TEST(CodeletRegistrationTest, FixedSizeKernelRowsRefuseBadLengths) {
  using T = TypeParam;
  for (const CodeletRow<T>& row : AllRows<T>()) {
    if (row.Kernel.empty()) continue;
    // Fixed-size kernels (and the adapters around the 32768-point ones) take
    // a source of exactly their size; drivers have their own rules.
    if (row.Kernel.find("Size") == std::string_view::npos) continue;
    SCOPED_TRACE(std::string(row.Signature));
    const std::size_t n = static_cast<std::size_t>(row.Size);
    EXPECT_TRUE(testutil::CheckRefusals<T>(row.Forward, n));
    EXPECT_TRUE(testutil::CheckRefusals<T>(row.Inverse, n));
    std::vector<T> src = testutil::Noise<T>(n + 1, 3), dst(n + 1), scratch(n + 1);
    const auto plain = math::ComputeTwiddleFactors<T>(row.Size);
    const std::vector<T> dstBefore = dst;
    EXPECT_FALSE(row.Forward(dst, src, plain.span(), scratch));
    EXPECT_FALSE(row.Inverse(dst, src, plain.span(), scratch));
    EXPECT_EQ(dst, dstBefore);
  }
}

// The 32768-point SSE adapters refuse a source longer than 32768 (the
// kernels' rule), where the portable codelets accept it.
TYPED_TEST(CodeletRegistrationTest, SSEAdaptersNeedAnExactSource) {
  using T = TypeParam;
  constexpr std::size_t n = 32768;
  const auto twiddle = math::ComputeTwiddleFactors<T>(n);
  std::vector<T> src = testutil::Noise<T>(n + 1, 5), dst(n), scratch(n);
  fftypes::CodeletFunc<T> adapter, portable;
  if constexpr (std::same_as<T, Complex64>) {
    adapter = forwardDIT32768Radix4Then2SSE3Complex64;
    portable = forwardDIT32768Radix4Then2Complex64;
  } else {
    adapter = forwardDIT32768Radix4Then2SSE2Complex128;
    portable = forwardDIT32768Radix4Then2Complex128;
  }
  EXPECT_FALSE(adapter(dst, src, twiddle.span(), scratch));
  EXPECT_EQ(dst, std::vector<T>(n));
  EXPECT_TRUE(portable(dst, src, twiddle.span(), scratch));
  const std::vector<T> exact(src.begin(), src.begin() + n);
  EXPECT_TRUE(adapter(dst, exact, twiddle.span(), scratch));
}

}  // namespace
}  // namespace ravel::fft::kernels
