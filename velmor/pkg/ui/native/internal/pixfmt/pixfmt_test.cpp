/*
 * Checks the conversion of RGBA images into packed pixel frames of many layouts, from a single
 * channel up to whole scaled frames. Expected pixel values mostly come from a separate reference:
 * floating-point rescaling for channels and a small byte writer for each layout. The scaling tests
 * instead encode source coordinates in the colours, so every frame pixel tells which source pixel
 * it was read from. Destination buffers are often prefilled with a marker byte, which exposes
 * writes to padding, to rows outside the band, or after a refusal.
 */
#include "velmor/pkg/ui/native/internal/pixfmt/pixfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace velmor::ui::native::pixfmt {
namespace {

// Rounded rescale of an 8-bit value to an n-bit field, in floating point: the
// reference for the integer arithmetic of Channel.
uint32_t Scaled(uint32_t bits, uint32_t value) {
  // The largest value the field can hold: 5 bits give 32 - 1 = 31.
  const double max = std::ldexp(1.0, static_cast<int>(bits)) - 1.0;
  // The division is done in double and rounded once, with halves going up. For 5 bits and value
  // 128 it is 31 * 128 / 255 = 15.56, so 16, where truncation would give 15.
  return static_cast<uint32_t>(std::lround(max * value / 255.0));
}

// An image whose every pixel differs from its neighbours.
RGBAImage Pattern(int64_t w, int64_t h) {
  RGBAImage img = NewRGBA(Rectangle{0, 0, w, h});
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      // Stride counts bytes, so rows are stepped by Stride and pixels by 4 bytes each.
      uint8_t* p = img.Pix.data() + y * img.Stride + 4 * x;
      // The sums wrap modulo 256. The steps of 37 per column and 11 per row are not multiples of
      // 256, so neighbouring pixels still differ.
      p[0] = static_cast<uint8_t>(37 * x + 11 * y + 5);
      p[1] = static_cast<uint8_t>(91 * x + 3 * y + 200);
      p[2] = static_cast<uint8_t>(13 * x + 57 * y + 128);
      // Alpha alternates between 0 and 255 in a chequerboard, so a conversion that copied it or
      // multiplied by it would miss the expected bytes.
      p[3] = static_cast<uint8_t>((x + y) % 2 == 0 ? 0 : 255);  // alpha is ignored
    }
  }
  return img;
}

// An image whose pixels name their own coordinates: R = x low byte, G = x high
// byte, B = y.
RGBAImage Coordinates(int64_t w, int64_t h) {
  RGBAImage img = NewRGBA(Rectangle{0, 0, w, h});
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      uint8_t* p = img.Pix.data() + y * img.Stride + 4 * x;
      // The widths used here go up to 748, so x needs two bytes: x = 300 is stored as R = 44, G =
      // 1. The row gets only one byte, so images made here must stay within 256 rows; the tallest
      // is 158.
      p[0] = static_cast<uint8_t>(x & 0xFF);
      p[1] = static_cast<uint8_t>(x >> 8);
      p[2] = static_cast<uint8_t>(y);
      p[3] = 255;
    }
  }
  return img;
}

// Reads back the source coordinates that a fast-layout frame pixel took.
struct Taken {
  int64_t x, y;
};
Taken TakenAt(const std::vector<uint8_t>& frame, int64_t stride, int64_t x, int64_t y) {
  const uint8_t* o = frame.data() + y * stride + 4 * x;
  // A fast-layout pixel lies in memory as B, G, R and a filler byte, so R (x low) is at offset 2,
  // G (x high) at 1 and B (y) at 0. With R = 44 and G = 1 the column is 44 + 256 = 300.
  return Taken{o[2] | (int64_t{o[1]} << 8), o[0]};
}

// The initialisers run: depth, bits per pixel, row padding in bits, most-significant-byte-first
// flag, then the red, green and blue masks. The two fast visuals differ only in depth, which
// decides what goes into the fourth byte.
constexpr Visual kFast24{24, 32, 32, false, 0xFF0000, 0xFF00, 0xFF};
constexpr Visual kFast32{32, 32, 32, false, 0xFF0000, 0xFF00, 0xFF};

TEST(PixfmtChannel, MatchesRoundedRescaleForEveryValue) {
  struct Field {
    uint32_t mask;
    uint32_t shift;
    uint32_t bits;
  };
  // The fields cover widths from 1 to 10 bits and both ends of the 32-bit word. The 10-bit field
  // has to stretch the 8-bit value instead of shrinking it, and the 1-bit field flips between 127
  // (0.498, so 0) and 128 (0.502, so 1).
  const Field fields[] = {
      {0x000000FF, 0, 8},   {0x0000FF00, 8, 8},  {0x00FF0000, 16, 8}, {0xF800, 11, 5},
      {0x07E0, 5, 6},       {0x001F, 0, 5},      {0xE0, 5, 3},        {0x03, 0, 2},
      {0x3FF00000, 20, 10}, {0x80000000, 31, 1},
  };
  for (const Field& f : fields) {
    for (uint32_t v = 0; v < 256; ++v) {
      EXPECT_EQ(Channel(f.mask, static_cast<uint8_t>(v)), Scaled(f.bits, v) << f.shift)
          << "mask " << f.mask << " value " << v;
    }
  }
  // Literal results that do not depend on Scaled, so an error shared by the reference and the code
  // under test would still show.
  EXPECT_EQ(Channel(0xF800, 128), 16u << 11);
  EXPECT_EQ(Channel(0xF800, 255), 0xF800u);
  // A mask without bits has no field to write to and must give 0.
  EXPECT_EQ(Channel(0, 255), 0u);
}

TEST(PixfmtVisual, OpaqueFastAndPixel) {
  // Opaque holds the bits within the depth that no colour mask covers. At depth 24 the masks use
  // up all bits, while at depth 32 the top byte is left over.
  EXPECT_EQ(kFast24.Opaque(), 0u);
  EXPECT_EQ(kFast32.Opaque(), 0xFF000000u);
  EXPECT_TRUE(kFast24.Fast());
  EXPECT_TRUE(kFast32.Fast());
  // Each variant changes one property of a fast visual, so each condition of Fast is shown to
  // matter by itself: byte order here, then mask order, then pixel size.
  Visual msb = kFast32;
  msb.MSBFirst = true;
  EXPECT_FALSE(msb.Fast());
  Visual bgr = kFast24;
  bgr.Red = 0xFF;
  bgr.Bl = 0xFF0000;
  EXPECT_FALSE(bgr.Fast());
  Visual packed = kFast24;
  // The depth remains 24, but pixels now take three bytes instead of four, so a writer of whole
  // 32-bit words would not fit.
  packed.BitsPerPixel = 24;
  EXPECT_FALSE(packed.Fast());

  // Pixel adds the opaque bits to the packed colours, which is why the same colour has 0xFF on top
  // at depth 32 and 0x00 at depth 24.
  EXPECT_EQ(kFast32.Pixel(0x12, 0x34, 0x56), 0xFF123456u);
  EXPECT_EQ(kFast24.Pixel(0x12, 0x34, 0x56), 0x00123456u);
  constexpr Visual k565{16, 16, 32, false, 0xF800, 0x07E0, 0x001F};
  // White fills all three fields: 31 << 11 | 63 << 5 | 31 = 0xFFFF. Depth 16 leaves no spare bits,
  // so black is plain 0.
  EXPECT_EQ(k565.Pixel(255, 255, 255), 0xFFFFu);
  EXPECT_EQ(k565.Pixel(0, 0, 0), 0u);
}

TEST(PixfmtVisual, Stride) {
  struct Case {
    uint8_t bpp, pad;
    int64_t width, stride;
  };
  // The row length in bits is rounded up to the pad and returned in bytes. 374 pixels of 24 bits
  // take 1122 bytes, which pad 32 raises to 1124 and pad 8 leaves alone. A pad of 0 gives the same
  // result as 32, and width 0 gives 0.
  const Case cases[] = {
      {32, 32, 374, 1496}, {24, 32, 374, 1124}, {16, 32, 374, 748}, {32, 0, 374, 1496},
      {24, 0, 374, 1124},  {24, 8, 374, 1122},  {16, 8, 3, 6},      {8, 32, 3, 4},
      {8, 8, 3, 3},        {16, 32, 3, 8},      {32, 32, 0, 0},     {8, 16, 3, 4},
  };
  for (const Case& c : cases) {
    Visual v{24, c.bpp, c.pad, false, 0, 0, 0};
    EXPECT_EQ(v.Stride(c.width), c.stride) << int(c.bpp) << "/" << int(c.pad) << " " << c.width;
  }
}

// One row of a table of visuals: how the reference writes one pixel.
struct LayoutCase {
  std::string name;
  Visual visual;
  // Returns the bytes of one pixel in memory order; their number must equal BitsPerPixel / 8.
  std::function<std::vector<uint8_t>(uint8_t r, uint8_t g, uint8_t b)> bytes;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failure
// shows the case name and not a raw dump of the object.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Splits a pixel value into bytes in the given order. 0xF81F in two bytes becomes F8 1F when msb
// is set and 1F F8 when it is not.
std::vector<uint8_t> Order(uint32_t pixel, int bytes, bool msb) {
  std::vector<uint8_t> out;
  for (int i = 0; i < bytes; ++i) {
    const int shift = msb ? 8 * (bytes - 1 - i) : 8 * i;
    out.push_back(static_cast<uint8_t>(pixel >> shift));
  }
  return out;
}

// Reference packing for the 5-6-5 masks. Red and blue at 255 with green at 0 give 31 << 11 | 31 =
// 0xF81F.
uint32_t Pack565(uint8_t r, uint8_t g, uint8_t b) {
  return Scaled(5, r) << 11 | Scaled(6, g) << 5 | Scaled(5, b);
}

class PixfmtLayout : public testing::TestWithParam<LayoutCase> {};

// Frame and source have the same size here, so no scaling is involved and each destination pixel
// can be checked against the source pixel at the same place.
TEST_P(PixfmtLayout, SameSizeFrameWritesEveryPixelAndKeepsPadding) {
  const LayoutCase& c = GetParam();
  // Five columns leave real padding in several layouts: 2-byte pixels fill 10 of 12 bytes at pad
  // 32, and 3-byte pixels fill 15 of 16. With an even multiple the padding check would have
  // nothing to look at.
  const int64_t w = 5, h = 3;
  const RGBAImage src = Pattern(w, h);
  const int64_t stride = c.visual.Stride(w);
  const int64_t bytes = c.visual.BitsPerPixel / 8;
  // The marker byte lets the last loop tell whether padding was touched.
  std::vector<uint8_t> dst(static_cast<size_t>(stride * h), 0xA5);
  ASSERT_TRUE(c.visual.Convert(dst, src, w, h, 0, h).has_value());
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      const uint8_t* p = src.Pix.data() + y * src.Stride + 4 * x;
      const std::vector<uint8_t> want = c.bytes(p[0], p[1], p[2]);
      // Must stop the test on a mismatch, since the loop below indexes want up to bytes.
      ASSERT_EQ(static_cast<int64_t>(want.size()), bytes);
      for (int64_t i = 0; i < bytes; ++i) {
        EXPECT_EQ(dst[y * stride + x * bytes + i], want[i])
            << c.name << " pixel " << x << "," << y << " byte " << i;
      }
    }
    // Runs zero times for layouts whose pixels fill the stride exactly, such as the 4-byte ones.
    for (int64_t i = w * bytes; i < stride; ++i) {
      EXPECT_EQ(dst[y * stride + i], 0xA5) << c.name << " padding of row " << y;
    }
  }
}

// The last argument turns the case name into the test's suffix, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Visuals, PixfmtLayout,
    testing::Values(LayoutCase{"depth24_fast", kFast24,
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 // The value is 0x00RRGGBB; written least significant byte first,
                                 // blue comes first and the uncovered top byte is 0.
                                 return std::vector<uint8_t>{b, g, r, 0};
                               }},
                    LayoutCase{"depth32_fast", kFast32,
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 return std::vector<uint8_t>{b, g, r, 0xFF};
                               }},
                    LayoutCase{"depth32_msb", Visual{32, 32, 32, true, 0xFF0000, 0xFF00, 0xFF},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 // With the most significant byte first, the opaque byte leads and
                                 // the colours follow in mask order.
                                 return std::vector<uint8_t>{0xFF, r, g, b};
                               }},
                    LayoutCase{"depth24_msb", Visual{24, 32, 0, true, 0xFF0000, 0xFF00, 0xFF},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 return std::vector<uint8_t>{0, r, g, b};
                               }},
                    LayoutCase{"depth24_bgr_masks",
                               Visual{24, 32, 32, false, 0xFF, 0xFF00, 0xFF0000},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 // The red mask is the lowest byte here, so red comes first in
                                 // memory even though the byte order is still least significant
                                 // first.
                                 return std::vector<uint8_t>{r, g, b, 0};
                               }},
                    LayoutCase{"packed24_pad32", Visual{24, 24, 32, false, 0xFF0000, 0xFF00, 0xFF},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 // Three bytes per pixel leave no filler byte; only the end of the
                                 // row is padded.
                                 return std::vector<uint8_t>{b, g, r};
                               }},
                    LayoutCase{"packed24_msb_pad8", Visual{24, 24, 8, true, 0xFF0000, 0xFF00, 0xFF},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 return std::vector<uint8_t>{r, g, b};
                               }},
                    LayoutCase{"rgb565_lsb", Visual{16, 16, 32, false, 0xF800, 0x07E0, 0x001F},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 return Order(Pack565(r, g, b), 2, false);
                               }},
                    LayoutCase{"rgb565_msb", Visual{16, 16, 32, true, 0xF800, 0x07E0, 0x001F},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 return Order(Pack565(r, g, b), 2, true);
                               }},
                    LayoutCase{"rgb565_pad8", Visual{16, 16, 8, false, 0xF800, 0x07E0, 0x001F},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 return Order(Pack565(r, g, b), 2, false);
                               }},
                    LayoutCase{"rgb332", Visual{8, 8, 32, false, 0xE0, 0x1C, 0x03},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 // Three bits of red, three of green and two of blue share one
                                 // byte. Red and blue at 255 with green at 0 give 7 << 5 | 3 =
                                 // 0xE3.
                                 return std::vector<uint8_t>{static_cast<uint8_t>(
                                     Scaled(3, r) << 5 | Scaled(3, g) << 2 | Scaled(2, b))};
                               }},
                    LayoutCase{"rgb332_pad0", Visual{8, 8, 0, false, 0xE0, 0x1C, 0x03},
                               [](uint8_t r, uint8_t g, uint8_t b) {
                                 return std::vector<uint8_t>{static_cast<uint8_t>(
                                     Scaled(3, r) << 5 | Scaled(3, g) << 2 | Scaled(2, b))};
                               }}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(PixfmtConvert, WhiteOn565SetsAllSixteenBits) {
  const Visual v{16, 16, 32, false, 0xF800, 0x07E0, 0x001F};
  RGBAImage src = NewRGBA(Rectangle{0, 0, 1, 1});
  src.Pix = {255, 255, 255, 0};
  // One 2-byte pixel in a row padded to 4 bytes; the last two bytes must keep their zeros.
  std::vector<uint8_t> dst(4, 0);
  ASSERT_TRUE(v.Convert(dst, src, 1, 1, 0, 1).has_value());
  EXPECT_EQ(dst, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0}));
}

TEST(PixfmtScale, EnlargeTwiceRepeatsEachPixelInTwoByTwoBlocks) {
  const RGBAImage src = Coordinates(374, 79);
  const int64_t stride = kFast32.Stride(748);
  std::vector<uint8_t> dst(static_cast<size_t>(stride * 158));
  ASSERT_TRUE(kFast32.Convert(dst, src, 748, 158, 0, 158).has_value());
  for (int64_t y = 0; y < 158; ++y) {
    for (int64_t x = 0; x < 748; ++x) {
      const Taken t = TakenAt(dst, stride, x, y);
      // Source column floor(x * 374 / 748) is x / 2, so columns 0 and 1 both read source column 0.
      ASSERT_EQ(t.x, x / 2) << x << "," << y;
      ASSERT_EQ(t.y, y / 2) << x << "," << y;
      ASSERT_EQ(dst[y * stride + 4 * x + 3], 0xFF);
    }
  }
}

TEST(PixfmtScale, ReduceTwiceTakesEvenRowsAndColumns) {
  const RGBAImage src = Coordinates(748, 158);
  const int64_t stride = kFast24.Stride(374);
  std::vector<uint8_t> dst(static_cast<size_t>(stride * 79));
  ASSERT_TRUE(kFast24.Convert(dst, src, 374, 79, 0, 79).has_value());
  for (int64_t y = 0; y < 79; ++y) {
    for (int64_t x = 0; x < 374; ++x) {
      const Taken t = TakenAt(dst, stride, x, y);
      // Sampling picks one pixel and does no averaging: frame column 1 reads source column 2, and
      // odd source columns are skipped.
      ASSERT_EQ(t.x, 2 * x);
      ASSERT_EQ(t.y, 2 * y);
    }
  }
}

TEST(PixfmtScale, ThreeHalvesTakesTwoOfEveryThree) {
  // 374 -> 561 and 79 -> 119: frame column x reads floor(2x / 3); frame row y
  // reads floor(79y / 119).
  const RGBAImage src = Coordinates(374, 79);
  const int64_t stride = kFast24.Stride(561);
  std::vector<uint8_t> dst(static_cast<size_t>(stride * 119));
  ASSERT_TRUE(kFast24.Convert(dst, src, 561, 119, 0, 119).has_value());
  for (int64_t y = 0; y < 119; ++y) {
    for (int64_t x = 0; x < 561; ++x) {
      const Taken t = TakenAt(dst, stride, x, y);
      // Frame columns 0, 1 and 2 read source columns 0, 0 and 1.
      ASSERT_EQ(t.x, (2 * x) / 3);
      // 79 and 119 share no factor, so within the frame the quotient is whole only at y = 0.
      // Floating-point rounding therefore cannot push the floor to a neighbouring row.
      ASSERT_EQ(t.y, static_cast<int64_t>(std::floor(79.0 * y / 119.0)));
    }
  }
}

TEST(PixfmtScale, SampleMapAndSourceRow) {
  struct Case {
    int64_t sw, w;
    std::vector<int64_t> want;
  };
  // Each entry is floor(x * sw / w). For 10 -> 6 the quotients are 0, 1.67, 3.33, 5, 6.67 and
  // 8.33, giving 0, 1, 3, 5, 6, 8.
  const Case cases[] = {
      {3, 3, {0, 1, 2}},           {3, 4, {0, 0, 1, 2}},
      {2, 4, {0, 0, 1, 1}},        {4, 2, {0, 2}},
      {3, 5, {0, 0, 1, 1, 2}},     {7, 7, {0, 1, 2, 3, 4, 5, 6}},
      {10, 6, {0, 1, 3, 5, 6, 8}}, {1, 6, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const SampleMap m = sampleMap(c.sw, c.w);
    // Asserted before the loop because both the map and the expected list are indexed up to w.
    ASSERT_EQ(m.size(), c.w);
    for (int64_t x = 0; x < c.w; ++x) {
      EXPECT_EQ(m[x], c.want[static_cast<size_t>(x)]) << c.sw << "->" << c.w << " at " << x;
    }
  }

  // Rows are counted from the top edge, not from the coordinate origin, and
  // start at a multiple of the stride.
  RGBAImage src;
  // Two columns by three rows, away from the origin. A row has 8 bytes of pixels in a stride of
  // 12, so the returned span must also leave out 4 filler bytes.
  src.Bounds = Rectangle{10, 20, 12, 23};
  src.Stride = 12;
  src.Pix.resize(36);
  // Every byte holds its own offset, so the first byte of a returned row tells where the row
  // starts: 24 is row 2.
  for (size_t i = 0; i < src.Pix.size(); ++i) src.Pix[i] = static_cast<uint8_t>(i);
  const std::span<const uint8_t> row = sourceRow(src, 6, 5);  // 5 * 3 / 6 = 2
  ASSERT_EQ(row.size(), 8u);
  EXPECT_EQ(row[0], 24);
  EXPECT_EQ(sourceRow(src, 3, 1)[0], 12);
}

TEST(PixfmtConvert, BandWritesOnlyItsRows) {
  const RGBAImage src = Pattern(4, 6);
  const int64_t stride = kFast24.Stride(4);
  std::vector<uint8_t> full(static_cast<size_t>(stride * 6));
  ASSERT_TRUE(kFast24.Convert(full, src, 4, 6, 0, 6).has_value());

  // The buffer has the size of the whole frame: a band is written at its rows' positions in the
  // frame, not at the start of the buffer.
  std::vector<uint8_t> band(full.size(), 0x5A);
  ASSERT_TRUE(kFast24.Convert(band, src, 4, 6, 2, 4).has_value());
  for (int64_t y = 0; y < 6; ++y) {
    for (int64_t i = 0; i < stride; ++i) {
      const uint8_t want = (y >= 2 && y < 4) ? full[y * stride + i] : 0x5A;
      EXPECT_EQ(band[y * stride + i], want) << "row " << y;
    }
  }

  std::vector<uint8_t> untouched(full.size(), 0x5A);
  // An empty band is valid input: it succeeds and writes nothing.
  EXPECT_TRUE(kFast24.Convert(untouched, src, 4, 6, 3, 3).has_value());
  EXPECT_EQ(untouched, std::vector<uint8_t>(full.size(), 0x5A));
}

TEST(PixfmtConvert, ColoursAreTakenAsTheyStandWhateverTheAlpha) {
  RGBAImage src = NewRGBA(Rectangle{0, 0, 2, 1});
  // The same colour with alpha 0 and alpha 255; both pixels must come out identical and fully
  // opaque.
  src.Pix = {10, 20, 30, 0, 10, 20, 30, 255};
  std::vector<uint8_t> dst(8);
  ASSERT_TRUE(kFast32.Convert(dst, src, 2, 1, 0, 1).has_value());
  EXPECT_EQ(dst, (std::vector<uint8_t>{30, 20, 10, 0xFF, 30, 20, 10, 0xFF}));
}

TEST(PixfmtConvert, RefusalsWriteNothing) {
  const RGBAImage src = Pattern(3, 2);
  const int64_t stride = kFast24.Stride(3);
  const size_t size = static_cast<size_t>(stride * 2);

  struct Case {
    std::string name;
    Visual visual;
    size_t dstSize;
    int64_t width, height, y0, y1;
    std::string message;
  };
  Visual bpp1 = kFast24;
  bpp1.BitsPerPixel = 1;
  Visual bpp4 = kFast24;
  bpp4.BitsPerPixel = 4;
  Visual bpp12 = kFast24;
  bpp12.BitsPerPixel = 12;
  const std::string small = "pixfmt: destination too small";
  // The frame needs 12 * 2 = 24 bytes. In the huge cases the size would wrap in 64 bits: 12 * 2^62
  // is 3 * 2^64, which wraps to 0 and would seem to fit any buffer. The negative height comes with
  // an empty band, which must not excuse it.
  const Case cases[] = {
      {"bpp1", bpp1, size, 3, 2, 0, 2, "pixfmt: unsupported pixel format"},
      {"bpp4", bpp4, size, 3, 2, 0, 2, "pixfmt: unsupported pixel format"},
      {"bpp12", bpp12, size, 3, 2, 0, 2, "pixfmt: unsupported pixel format"},
      {"one byte short", kFast24, size - 1, 3, 2, 0, 2, small},
      {"y0 negative", kFast24, size, 3, 2, -1, 2, small},
      {"y1 past height", kFast24, size, 3, 2, 0, 3, small},
      {"inverted band", kFast24, size, 3, 2, 2, 1, small},
      {"negative width", kFast24, size, -3, 2, 0, 2, small},
      {"negative height", kFast24, size, 3, -2, 0, 0, small},
      {"huge height", kFast24, size, 3, int64_t{1} << 62, 0, 1, small},
      {"huge width", kFast24, size, int64_t{1} << 62, 2, 0, 1, small},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dst(c.dstSize, 0x33);
    const base::Status st = c.visual.Convert(dst, src, c.width, c.height, c.y0, c.y1);
    ASSERT_FALSE(st.has_value()) << c.name;
    EXPECT_EQ(st.error().Message(), c.message) << c.name;
    EXPECT_EQ(dst, std::vector<uint8_t>(c.dstSize, 0x33)) << c.name;
  }
  // The message alone does not prove the error's identity, so this checks that callers can also
  // match it against ErrFormat.
  std::vector<uint8_t> dst(size);
  const base::Status st = bpp4.Convert(dst, src, 3, 2, 0, 2);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrFormat));
}

TEST(PixfmtConvert, SourceThatCannotFillTheFrameIsRefused) {
  const RGBAImage good = Pattern(3, 2);
  struct Case {
    std::string name;
    std::function<void(RGBAImage&)> spoil;
  };
  // The good image has two rows of 12 bytes, 24 in all. A stride of 11 is less than a row, and
  // with 13 the last row would end at 13 + 12 = 25, one byte past the buffer.
  const Case cases[] = {
      {"no columns", [](RGBAImage& s) { s.Bounds.Right = s.Bounds.Left; }},
      {"no rows", [](RGBAImage& s) { s.Bounds.Bottom = s.Bounds.Top; }},
      {"inverted bounds", [](RGBAImage& s) { s.Bounds.Right = s.Bounds.Left - 2; }},
      {"no pixels at all", [](RGBAImage& s) { s = RGBAImage{}; }},
      {"stride shorter than a row", [](RGBAImage& s) { s.Stride = 11; }},
      {"negative stride", [](RGBAImage& s) { s.Stride = -12; }},
      {"buffer one byte short", [](RGBAImage& s) { s.Pix.pop_back(); }},
      {"bounds taller than the buffer", [](RGBAImage& s) { s.Bounds.Bottom += 1; }},
      {"stride past the buffer", [](RGBAImage& s) { s.Stride = 13; }},
  };
  for (const Case& c : cases) {
    RGBAImage src = good;
    c.spoil(src);
    // The destination is large enough for the 4x4 frame and its layout is supported, so a refusal
    // can only be due to the source.
    std::vector<uint8_t> dst(static_cast<size_t>(kFast24.Stride(4) * 4), 0x77);
    const base::Status st = kFast24.Convert(dst, src, 4, 4, 0, 4);
    ASSERT_FALSE(st.has_value()) << c.name;
    EXPECT_EQ(st.error().Message(), "pixfmt: invalid source image") << c.name;
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0x77)) << c.name;
  }

  // A sub-image whose last row ends before a full stride is valid: only the
  // row's own pixels are read.
  RGBAImage sub = good;
  sub.Stride = 16;
  // The second row starts at 16 and needs 12 bytes, so 28 bytes are enough where two full strides
  // would take 32.
  sub.Pix.assign(16 + 12, 0);
  sub.Pix[16] = 200;
  std::vector<uint8_t> dst(static_cast<size_t>(kFast24.Stride(3) * 2));
  ASSERT_TRUE(kFast24.Convert(dst, sub, 3, 2, 0, 2).has_value());
  // Row 1 of the frame starts at 12 and red is byte 2 of a pixel, so this is the value set at the
  // start of the source's second row.
  EXPECT_EQ(dst[12 + 2], 200);

  // Nothing to fill: an empty frame needs no source pixels.
  std::vector<uint8_t> none;
  EXPECT_TRUE(kFast24.Convert(none, RGBAImage{}, 0, 0, 0, 0).has_value());
}

}  // namespace
}  // namespace velmor::ui::native::pixfmt
