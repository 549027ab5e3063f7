/*
 * Checks Format against exact texts: a table of doubles for the shortest form and its switch to an
 * exponent, then precision, integers, quoting, errors and missing arguments.
 */
#include "base/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace base {
namespace {

struct FloatCase {
  double value;
  const char* text;
};

class ShortestFloatTest : public testing::TestWithParam<FloatCase> {};

// %v and %g must agree when no precision is given.
TEST_P(ShortestFloatTest, MatchesExponentRule) {
  EXPECT_EQ(Format("%v", GetParam().value), GetParam().text);
  EXPECT_EQ(Format("%g", GetParam().value), GetParam().text);
}

// The table covers both sides of each switch: 999999 and 0.0001 stay plain, 1e6 and 0.00001 turn
// to exponent form. Texts are compared, so NaN needs no special case although it is unequal to
// itself.
INSTANTIATE_TEST_SUITE_P(
    Values, ShortestFloatTest,
    testing::Values(
        FloatCase{0, "0"}, FloatCase{-0.0, "-0"}, FloatCase{1, "1"},
        FloatCase{0.5, "0.5"}, FloatCase{-2.25, "-2.25"}, FloatCase{0.1, "0.1"},
        FloatCase{123456, "123456"}, FloatCase{999999, "999999"},
        FloatCase{1e6, "1e+06"}, FloatCase{1234567, "1.234567e+06"},
        FloatCase{0.0001, "0.0001"}, FloatCase{0.00001, "1e-05"},
        FloatCase{0.000012345, "1.2345e-05"}, FloatCase{1e21, "1e+21"},
        FloatCase{1e100, "1e+100"}, FloatCase{2.220446049250313e-16, "2.220446049250313e-16"},
        FloatCase{3.4028234663852886e38, "3.4028234663852886e+38"},
        FloatCase{44100, "44100"}, FloatCase{1.0 / 3.0, "0.3333333333333333"},
        FloatCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
        FloatCase{std::numeric_limits<double>::infinity(), "+Inf"},
        FloatCase{-std::numeric_limits<double>::infinity(), "-Inf"}));

TEST(FormatTest, Float32UsesItsOwnShortestForm) {
  EXPECT_EQ(Format("%v", 0.1f), "0.1");
  // The decimal exponent is 7, so the exponent form applies; all eight digits are needed, since
  // 1.677722e+07 would read back as another float.
  EXPECT_EQ(Format("%v", 16777216.0f), "1.6777216e+07");
}

TEST(FormatTest, FixedPrecision) {
  EXPECT_EQ(Format("%.2f", 5.0), "5.00");
  EXPECT_EQ(Format("%.0f", 1.0), "1");
  EXPECT_EQ(Format("%.0f", 2.5), "2");  // exact binary value, ties to even
  EXPECT_EQ(Format("%.2f", 0.125), "0.12");
  // The double nearest to -1.005 lies slightly closer to zero, so it rounds to -1.00 and not to
  // -1.01.
  EXPECT_EQ(Format("%.2f", -1.005), "-1.00");
  EXPECT_EQ(Format("%.2f", std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(Format("%f", 1.5), "1.500000");
}

TEST(FormatTest, Integers) {
  EXPECT_EQ(Format("%d", -42), "-42");
  EXPECT_EQ(Format("%d", std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Format("%d", uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(Format("%v", 7u), "7");
  // Without the cast the signed -1 would print as sign and magnitude, 0x-0000001.
  EXPECT_EQ(Format("0x%08X", static_cast<uint32_t>(-1)), "0xFFFFFFFF");
  EXPECT_EQ(Format("0x%08X", 2u), "0x00000002");
  EXPECT_EQ(Format("%x", 255), "ff");
  EXPECT_EQ(Format("[%5d|%-5d|%05d]", 12, 12, -12), "[   12|12   |-0012]");
}

TEST(FormatTest, TextsAndQuoting) {
  EXPECT_EQ(Format("%s", "plain"), "plain");
  EXPECT_EQ(Format("%q", "a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Format("%q", "tab\there\n"), "\"tab\\there\\n\"");
  EXPECT_EQ(Format("%q", std::string("\x01\x7f", 2)), "\"\\x01\\x7f\"");
  // C3 A9 is a complete two-byte UTF-8 sequence and stays; the lone FF on the next line can start
  // none and is escaped.
  EXPECT_EQ(Format("%q", "caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  EXPECT_EQ(Format("%q", "bad\xff"), "\"bad\\xff\"");
  EXPECT_EQ(Format("%q", ""), "\"\"");
  EXPECT_EQ(Format("%v %v", true, false), "true false");
  EXPECT_EQ(Format("100%% %s", "done"), "100% done");
}

TEST(FormatTest, ErrorsPrintTheirMessage) {
  static constexpr Sentinel kErr{"bus not found"};
  Error e = Errorf("%w: index=%d", kErr, 3);
  EXPECT_EQ(Format("%v", e), "bus not found: index=3");
  // Format collects no wrapped errors, so %w prints just the text here.
  EXPECT_EQ(Format("%s|%w", e, kErr), "bus not found: index=3|bus not found");
}

TEST(FormatTest, MissingArgumentsAreMarked) {
  EXPECT_EQ(Format("%d and %s", 1), "1 and %!s(MISSING)");
}

}  // namespace
}  // namespace base
