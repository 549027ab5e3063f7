/*
 * Checks the level rules against hand-written flag sets, so the outcomes do not depend on the
 * processor running the tests, then checks that real detection agrees with those rules. Each table
 * row gives one parameterised test its flags and the three expected answers.
 */
#include "ravel-vecmath/cpu/cpu.h"

#include <gtest/gtest.h>

namespace ravel::vecmath::cpu {
namespace {

struct LevelCase {
  const char* name;
  Flags flags;
  bool generic, sse2, avx2;
};

class SupportsLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SupportsLevelTest, LevelNeedsItsFeatures) {
  const LevelCase& c = GetParam();
  EXPECT_EQ(SupportsLevel(SIMDLevel::kGeneric, c.flags), c.generic);
  EXPECT_EQ(SupportsLevel(SIMDLevel::kSSE2, c.flags), c.sse2);
  EXPECT_EQ(SupportsLevel(SIMDLevel::kAVX2, c.flags), c.avx2);
  // Levels without a definition (2, 4, negative) are never usable.
  for (int level : {-1, 2, 4, 100}) {
    // The enum has a fixed underlying type, so casting an undeclared value such as 2 is well
    // defined and falls through the switch to false.
    EXPECT_FALSE(SupportsLevel(static_cast<SIMDLevel>(level), c.flags)) << level;
  }
}

// The rows with only one of AVX2 and FMA must stay at SSE2. Row names become test-name suffixes,
// so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Flags, SupportsLevelTest,
    ::testing::Values(LevelCase{"None", {}, true, false, false},
                      LevelCase{"SSE2", {.HasSSE2 = true}, true, true, false},
                      LevelCase{"AVX2WithoutFMA", {.HasSSE2 = true, .HasAVX2 = true}, true,
                                true, false},
                      LevelCase{"FMAWithoutAVX2", {.HasSSE2 = true, .HasFMA = true}, true,
                                true, false},
                      LevelCase{"AVX2AndFMA",
                                {.HasSSE2 = true, .HasAVX2 = true, .HasFMA = true}, true,
                                true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectFlagsTest, AgreesWithSupports) {
  const Flags f = DetectFlags();
  EXPECT_TRUE(f.HasSSE2) << "every x86-64 processor has SSE2";
  EXPECT_EQ(f, DetectFlags());
  for (SIMDLevel level : {SIMDLevel::kGeneric, SIMDLevel::kSSE2, SIMDLevel::kAVX2}) {
    EXPECT_EQ(Supports(level), SupportsLevel(level, f));
  }
}

}  // namespace
}  // namespace ravel::vecmath::cpu
