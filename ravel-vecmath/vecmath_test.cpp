// The operation registry after start-up, and what a consumer that chooses by
// level and priority gets from it.
#include "ravel-vecmath/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ravel-vecmath/cpu/cpu.h"
#include "ravel-vecmath/internal/registry/registry.h"

namespace ravel::vecmath {
namespace {

using cpu::SIMDLevel;
using registry::OpEntry;

std::vector<OpEntry> registered() {
  RegisterOperations();
  RegisterOperations();  // runs once: a second call adds nothing
  return registry::Global.Entries();
}

// fieldsSet(e): which operation fields are set, in declaration order.
std::vector<bool> fieldsSet(const OpEntry& e) {
  return {e.AddBlock != nullptr,
          e.AddBlockInPlace != nullptr,
          e.MulBlock != nullptr,
          e.MulBlockInPlace != nullptr,
          e.ScaleBlock != nullptr,
          e.ScaleBlockInPlace != nullptr,
          e.AddMulBlock != nullptr,
          e.MulAddBlock != nullptr,
          e.AddScaledBlockInPlace != nullptr,
          e.MaxAbs != nullptr,
          e.Sum != nullptr,
          e.DotProduct != nullptr,
          e.Magnitude != nullptr,
          e.Power != nullptr,
          e.GenerateTPDF != nullptr,
          e.AddDitherTPDF != nullptr,
          e.RotateDecayComplexF32 != nullptr,
          e.RotateDecayAccumulateF32 != nullptr};
}

// What start-up registers, widest form first, and the sum that identifies
// each form: (1e16, 1, -1e16, 1) adds up to 1 in index order and with four
// lanes, and to 2 with two lanes.
struct ExpectedEntry {
  const char* name;
  SIMDLevel level;
  std::int64_t priority;
  bool hasAddScaledBlockInPlace;
  double lanesSum;
};
constexpr ExpectedEntry kStartup[] = {
    {"avx2", SIMDLevel::kAVX2, 20, true, 1},
    {"sse2", SIMDLevel::kSSE2, 10, false, 2},
    {"generic", SIMDLevel::kGeneric, 0, true, 1},
};

TEST(StartupTest, RegistersEachFormOnceWithItsOwnOperations) {
  const std::vector<OpEntry> entries = registered();
  ASSERT_EQ(entries.size(), std::size(kStartup));
  EXPECT_FALSE(registry::Global.Sorted());
  const std::vector<double> x = {1e16, 1, -1e16, 1};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const OpEntry& e = entries[i];
    const ExpectedEntry& want = kStartup[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(e.Name, want.name);
    EXPECT_EQ(e.SIMDLevel, want.level);
    EXPECT_EQ(e.Priority, want.priority);
    std::vector<bool> expectSet(18, true);
    expectSet[8] = want.hasAddScaledBlockInPlace;
    EXPECT_EQ(fieldsSet(e), expectSet);
    // The entry's operations are its own form's, whose reduction order shows.
    if (cpu::Supports(e.SIMDLevel)) {
      EXPECT_EQ(e.Sum(x), want.lanesSum);
      EXPECT_EQ(e.DotProduct(x, std::vector<double>(4, 1.0)), want.lanesSum);
    }
  }
}

// choose(entries, flags, has): what a consumer relying only on the entries'
// contents picks: among the entries whose level the flags support and whose
// operation is set, the one of highest priority (the first on a tie).
template <class Has>
const OpEntry* choose(const std::vector<OpEntry>& entries, const cpu::Flags& flags, Has has) {
  const OpEntry* best = nullptr;
  for (const OpEntry& e : entries) {
    if (!cpu::SupportsLevel(e.SIMDLevel, flags) || !has(e)) continue;
    if (best == nullptr || e.Priority > best->Priority) best = &e;
  }
  return best;
}

struct SelectionCase {
  const char* name;
  cpu::Flags flags;
  SIMDLevel sumLevel;          // the form chosen for Sum (all forms have it)
  SIMDLevel addScaledLevel;    // for AddScaledBlockInPlace (no SSE2 form)
};

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, PriorityPrefersTheWidestSupportedForm) {
  const SelectionCase& c = GetParam();
  const std::vector<OpEntry> entries = registered();
  const OpEntry* sum = choose(entries, c.flags, [](const OpEntry& e) { return e.Sum; });
  const OpEntry* scaled =
      choose(entries, c.flags, [](const OpEntry& e) { return e.AddScaledBlockInPlace; });
  ASSERT_NE(sum, nullptr);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(sum->SIMDLevel, c.sumLevel);
  EXPECT_EQ(scaled->SIMDLevel, c.addScaledLevel);
  // Whatever is chosen for this processor runs here.
  if (cpu::Supports(scaled->SIMDLevel)) {
    std::vector<double> dst = {1, 2, 3, 4, 5};
    const std::vector<double> src = {1, 1, 1, 1, 1};
    scaled->AddScaledBlockInPlace(dst, src, 0.5);
    EXPECT_EQ(dst, (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Processors, SelectionTest,
    ::testing::Values(
        SelectionCase{"NoVectors", {}, SIMDLevel::kGeneric, SIMDLevel::kGeneric},
        SelectionCase{"SSE2", {.HasSSE2 = true}, SIMDLevel::kSSE2, SIMDLevel::kGeneric},
        SelectionCase{"AVX2WithoutFMA", {.HasSSE2 = true, .HasAVX2 = true}, SIMDLevel::kSSE2,
                      SIMDLevel::kGeneric},
        SelectionCase{"AVX2", {.HasSSE2 = true, .HasAVX2 = true, .HasFMA = true},
                      SIMDLevel::kAVX2, SIMDLevel::kAVX2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ravel::vecmath
