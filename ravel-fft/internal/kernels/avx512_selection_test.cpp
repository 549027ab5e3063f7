// The AVX-512 rows in the measuring planner's candidate lists (the lookups
// are checked against the selection tables in codelet_registration_test.cpp):
// under every feature set without a usable AVX-512 level no AVX-512 row is a
// candidate, also the radix-2 rows that rank as AVX2; with AVX-512 every
// AVX-512 row of positive priority is one (the four single-precision radix-2
// rows after every AVX2 row of their size), the double-precision 4-point row
// of priority -1 never. Selection only: nothing here executes a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"
#include "ravel-fft/internal/fft/measure.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/testutil/codelet_selection.h"

namespace ravel::fft::kernels {
namespace {

namespace fs = cpu::testutil;
using fftypes::Complex128;
using fftypes::Complex64;
using registry::SIMDLevel;

constexpr fft::PlannerMode kMeasureAll = 2;  // every usable row of the size

template <class T>
class AVX512SelectionTest : public ::testing::Test {};
using Precisions = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(AVX512SelectionTest, Precisions);

template <class T>
std::vector<registry::CodeletEntry<T>> Candidates(std::int64_t n, const cpu::Features& f) {
  return fft::codeletCandidates<T>(registry::RegistryOf<T>(), kMeasureAll, n, f);
}

TYPED_TEST(AVX512SelectionTest, NoAVX512CandidateWithoutTheLevel) {
  using T = TypeParam;
  for (const fs::NamedFeatures& set : fs::AllFeatureSets()) {
    if (set.name == "avx512") continue;
    for (const std::int64_t n : testutil::kRegisteredSizes) {
      for (const auto& row : Candidates<T>(n, set.features)) {
        EXPECT_NE(row.SIMDLevel, SIMDLevel::kAVX512) << set.name << " " << row.Signature;
        if (set.name == "avx512_no_avx2") {
          EXPECT_NE(row.SIMDLevel, SIMDLevel::kAVX2) << set.name << " " << row.Signature;
        }
      }
    }
  }
}

TYPED_TEST(AVX512SelectionTest, AVX512CandidatesWithTheLevel) {
  using T = TypeParam;
  const cpu::Features f = fs::AVX512Features();
  const auto& reg = registry::RegistryOf<T>();
  for (const std::int64_t n : testutil::kRegisteredSizes) {
    SCOPED_TRACE(n);
    const std::vector<registry::CodeletEntry<T>> rows = Candidates<T>(n, f);
    std::vector<std::string> sigs;
    for (const auto& r : rows) sigs.push_back(r.Signature);
    // Every registered AVX-512 row of the size with priority 0 or more.
    for (const auto& r : reg.List(n)) {
      if (r.SIMDLevel != SIMDLevel::kAVX512) continue;
      const bool listed = std::find(sigs.begin(), sigs.end(), r.Signature) != sigs.end();
      EXPECT_EQ(listed, r.Priority >= 0) << r.Signature;
    }
    // The lookup's row leads the candidates.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().Signature, reg.Lookup(n, f)->Signature);
  }
  if constexpr (std::is_same_v<T, Complex64>) {
    for (const std::int64_t n : {1024, 4096, 8192, 16384}) {
      SCOPED_TRACE(n);
      const std::vector<registry::CodeletEntry<T>> rows = Candidates<T>(n, f);
      const std::string radix2 = "dit" + std::to_string(n) + "_radix2_avx512";
      const auto at = std::find_if(rows.begin(), rows.end(),
                                   [&](const auto& r) { return r.Signature == radix2; });
      ASSERT_NE(at, rows.end());
      EXPECT_EQ(rows.front().Signature, "dit" + std::to_string(n) + "_radix8ladder_avx512");
      for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->SIMDLevel == SIMDLevel::kAVX2) {
          EXPECT_LT(it, at) << it->Signature;
        }
      }
    }
  } else {
    for (const auto& r : Candidates<T>(4, f)) EXPECT_NE(r.Signature, "dit4_radix4_avx512");
  }
}

}  // namespace
}  // namespace ravel::fft::kernels
