/*
 * Checks the field conversions at their edges: full fields, cuts next to multi-unit characters,
 * malformed input and missing terminators. The UTF-16 writer tests share Put, which fills a field
 * with a marker before writing, and Units, which measures up to the first zero. Decoding cases are
 * table-driven, and the byte-array test compares both the kept text and the zeroed tail.
 */
#include "velmor/pkg/plugin/utf16.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace velmor::plugin {
namespace {

// Must not be zero, or Units could not tell an untouched unit from the terminator.
constexpr char16_t kCanary = 0xABCD;

std::vector<char16_t> Put(const std::string& text) {
  // 128 units, matching the default n of putUTF16, which Put relies on.
  std::vector<char16_t> field(128, kCanary);
  putUTF16(field.data(), text);
  return field;
}

// Returns the field's full size when no zero is found, so a missing terminator shows up as 128.
size_t Units(const std::vector<char16_t>& field) {
  size_t n = 0;
  while (n < field.size() && field[n] != 0) ++n;
  return n;
}

TEST(PutUTF16Test, CutsAt127UnitsAndNeverSplitsAPair) {
  // 127 characters of the Basic Multilingual Plane: all of them.
  auto f = Put(std::string(127, 'a'));
  EXPECT_EQ(Units(f), 127u);
  // 128: the first 127 and the zero.
  f = Put(std::string(128, 'b'));
  EXPECT_EQ(Units(f), 127u);
  EXPECT_EQ(f[126], u'b');
  EXPECT_EQ(f[127], 0);
  // 126 BMP characters then U+1F600: its pair would end at unit 127, so it
  // is left out and 126 units remain.
  f = Put(std::string(126, 'c') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(Units(f), 126u);
  // 125 then the pair: both halves fit.
  f = Put(std::string(125, 'c') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(Units(f), 127u);
  EXPECT_EQ(f[125], 0xD83D);
  EXPECT_EQ(f[126], 0xDE00);
}

TEST(PutUTF16Test, LeavesUnitsAfterTheZero) {
  auto f = Put("hi");
  EXPECT_EQ(f[0], u'h');
  EXPECT_EQ(f[1], u'i');
  EXPECT_EQ(f[2], 0);
  EXPECT_EQ(f[3], kCanary);
  EXPECT_EQ(f[127], kCanary);
}

struct DecodeCase {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

class PutUTF16DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(PutUTF16DecodeTest, Decodes) {
  const DecodeCase& c = GetParam();
  auto f = Put(c.utf8);
  EXPECT_EQ(std::u16string(f.data(), Units(f)), c.utf16) << c.what;
}

// Each malformed case shows that one bad byte costs one replacement: in E2 41 only E2 is replaced
// and the A survives, while the overlong C0 AF gives two.
INSTANTIATE_TEST_SUITE_P(
    Cases, PutUTF16DecodeTest,
    testing::Values(DecodeCase{"ascii", "Gain", u"Gain"}, DecodeCase{"two bytes", "\xC3\xA9", u"\u00E9"},
                    DecodeCase{"three bytes", "\xE2\x82\xAC", u"\u20AC"},
                    DecodeCase{"four bytes", "\xF0\x90\x80\x80", u"\U00010000"},
                    DecodeCase{"lone continuation", "a\x80z", u"a\uFFFDz"},
                    DecodeCase{"truncated at end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
                    DecodeCase{"bad continuation", "\xE2\x41", u"\uFFFDA"},
                    DecodeCase{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    DecodeCase{"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"invalid lead", "\xFF", u"\uFFFD"}));

TEST(TakeUTF16Test, ReadsUpToTheZeroOrAll128) {
  std::vector<char16_t> field(128, u'x');
  EXPECT_EQ(takeUTF16(field.data()), std::string(128, 'x'));
  field[5] = 0;
  EXPECT_EQ(takeUTF16(field.data()), "xxxxx");
  // Holds a valid pair, then a lone low half, then a high half followed by the terminator. The
  // array is shorter than the default n, so the closing zero is what ends the read.
  const char16_t text[] = {u'\u00E9', 0xD83D, 0xDE00, 0xDC00, u'a', 0xD800, 0};
  // The literal is split because a hex escape would otherwise take the following a as another
  // digit.
  EXPECT_EQ(takeUTF16(text), "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD"
                             "a\xEF\xBF\xBD");
  EXPECT_EQ(takeUTF16(nullptr), "");
}

TEST(PutCStringTest, CutRule) {
  struct Case {
    std::string text;
    size_t kept;
  };
  const Case cases[] = {
      {std::string(63, 'v'), 63},
      {std::string(64, 'v'), 63},
      // Byte 63 is the second byte of a two-byte character: 62 bytes stay.
      {std::string(62, 'v') + "\xC3\xA9" + "zz", 62},
      // A character that ends exactly at byte 62 stays whole.
      {std::string(61, 'v') + "\xC3\xA9" + "z", 63},
      {"", 0},
  };
  for (const Case& c : cases) {
    char field[64];
    // A non-zero fill, so the zeros checked after the kept bytes must have come from putCString.
    std::memset(field, 0x55, sizeof field);
    putCString(field, sizeof field, c.text);
    EXPECT_EQ(std::string(field, strnlen(field, sizeof field)), c.text.substr(0, c.kept));
    for (size_t i = c.kept; i < sizeof field; ++i) ASSERT_EQ(field[i], 0) << i;
  }
}

}  // namespace
}  // namespace velmor::plugin
