#include "velmor/pkg/vst3/vst3.h"

#include <gtest/gtest.h>

namespace velmor::vst3 {
namespace {

// An identifier from its four 32-bit words, each stored most significant
// byte first (the Linux order).
IID FromWords(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
  IID id{};
  const uint32_t words[] = {w1, w2, w3, w4};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) id[static_cast<size_t>(4 * w + b)] = static_cast<uint8_t>(words[w] >> (24 - 8 * b));
  }
  return id;
}

TEST(InterfaceIDTest, LinuxByteOrder) {
  EXPECT_EQ(Steinberg_IPluginBase_iid, FromWords(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625));
  EXPECT_EQ(Steinberg_FUnknown_iid, FromWords(0x00000000, 0x00000000, 0xC0000000, 0x00000046));
  const uint8_t raw[16] = {0x22, 0x88, 0x8D, 0xDB, 0x15, 0x6E, 0x45, 0xAE,
                           0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25};
  EXPECT_TRUE(SameIID(raw, Steinberg_IPluginBase_iid));
  EXPECT_FALSE(SameIID(raw, Steinberg_FUnknown_iid));
}

}  // namespace
}  // namespace velmor::vst3
