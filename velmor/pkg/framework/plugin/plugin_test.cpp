#include "velmor/pkg/framework/plugin/plugin.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace velmor::framework::plugin {
namespace {

using UIDBytes = std::array<uint8_t, 16>;

struct UIDCase {
  const char* id;
  UIDBytes want;  // md5sum of the bytes, then the two bit rules, by hand
};

class UIDTest : public testing::TestWithParam<UIDCase> {};

TEST_P(UIDTest, MatchesDigestWithVersionAndVariantBits) {
  const UIDCase& tc = GetParam();
  Info info{.ID = tc.id, .Name = "x", .Version = "1.0.0", .Vendor = "v", .Category = "Fx"};
  UIDBytes got = info.UID();
  EXPECT_EQ(got, tc.want);
  EXPECT_GE(got[6], 0x40);
  EXPECT_LE(got[6], 0x4F);
  EXPECT_GE(got[8], 0x80);
  EXPECT_LE(got[8], 0xBF);
  // Only the identifier string counts.
  Info other{.ID = tc.id, .Name = "other", .Version = "2", .Vendor = "w", .Category = "Fx|Delay"};
  EXPECT_EQ(other.UID(), got);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UIDTest,
    testing::Values(
        UIDCase{"zz.tavl.sq-encode", {0xD2, 0x6C, 0x41, 0x94, 0x4B, 0xA7, 0x40, 0x9F, 0xA7,
                                      0x5B, 0xF9, 0xE1, 0x21, 0x0F, 0x0C, 0xFE}},
        UIDCase{"zz.tavl.sq-decode", {0xC5, 0x09, 0x72, 0xC7, 0xB6, 0x8F, 0x44, 0x52, 0xB6,
                                      0x42, 0xC9, 0x0D, 0xE5, 0xEA, 0xCB, 0xCD}},
        UIDCase{"zz.tavl.qs-encode", {0x1F, 0x97, 0x23, 0x27, 0xAC, 0x9E, 0x47, 0xE7, 0x93,
                                      0xAC, 0xC8, 0x3E, 0xC0, 0x65, 0x9E, 0xE5}},
        UIDCase{"zz.tavl.qs-decode.retained",
                {0x7A, 0x93, 0x79, 0xE2, 0x53, 0x46, 0x49, 0x43, 0xBA, 0x44, 0x51, 0x07, 0x9F,
                 0xAC, 0x56, 0xB3}},
        // Digest byte 6 0x4F is already in range; byte 8 0x96 likewise.
        UIDCase{"abc", {0x90, 0x01, 0x50, 0x98, 0x3C, 0xD2, 0x4F, 0xB0, 0x96, 0x96, 0x3F, 0x7D,
                        0x28, 0xE1, 0x7F, 0x72}},
        // Digest byte 6 0xDC becomes 0x4C, byte 8 0x30 becomes 0xB0.
        UIDCase{"ABC", {0x90, 0x2F, 0xBD, 0xD2, 0xB1, 0xDF, 0x4C, 0x4F, 0xB0, 0xB4, 0xA5, 0xD2,
                        0x35, 0x25, 0xE9, 0x32}},
        // The digest of no bytes: byte 6 0x00 becomes 0x40, byte 8 0xE9 becomes 0xA9.
        UIDCase{"", {0xD4, 0x1D, 0x8C, 0xD9, 0x8F, 0x00, 0x42, 0x04, 0xA9, 0x80, 0x09, 0x98,
                     0xEC, 0xF8, 0x42, 0x7E}}));

TEST(InfoTest, CaseChangesTheIdentifier) {
  EXPECT_NE(Info{.ID = "abc"}.UID(), Info{.ID = "ABC"}.UID());
}

TEST(InfoTest, BytesAreTakenAsStored) {
  // An embedded zero byte and bytes above 0x7F are part of the string.
  std::string withZero("ab\0c", 4);
  EXPECT_NE(Info{.ID = withZero}.UID(), Info{.ID = "abc"}.UID());
  EXPECT_NE(Info{.ID = "ab"}.UID(), Info{.ID = withZero}.UID());
}

TEST(InfoTest, ValidateUID) {
  base::Status empty = Info{.ID = "", .Name = "Named"}.ValidateUID();
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().Message(), "plugin ID cannot be empty");
  EXPECT_TRUE(empty.error().Is(ErrEmptyPluginID));
  // Nothing else about the string is checked.
  for (const char* id : {"x", " ", "not a reverse domain!", "zz.tavl.sq-encode"}) {
    EXPECT_TRUE(Info{.ID = id}.ValidateUID().has_value()) << id;
  }
}

}  // namespace
}  // namespace velmor::framework::plugin
