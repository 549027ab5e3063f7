/*
 * Checks the decoding, cutting and sharing of the caption panels against expectations worked out
 * without libpng. A small PNG decoder over zlib serves as the oracle for the embedded atlases, and
 * a matching encoder makes plain atlases of chosen dimensions to provoke faults. Faults are
 * compared as text, through a helper that turns a thrown base::Fault into its message. The loader
 * tests use stub builds that count their runs in two global counters, so a test that checks a
 * counter resets it first and such tests must not overlap in one process.
 */
#include "velmor-plugins/plugins/spatial/ambivox/captions.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/fault.h"

namespace velmor::plugins::ambivox {
namespace {

using ui::native::Rectangle;
using ui::native::RGBAImage;

// The module keeps its own copy of this text in an unnamed namespace, out of reach here, so the
// two must be kept identical by hand.
constexpr const char* kDimensionsMessage =
    "invalid Ambivox caption atlas dimensions";

// A view of the linked-in bytes, not a copy. Scale 0 selects the 1x atlas and any other value the
// 2x one.
std::span<const uint8_t> embedded(int scale) {
  return scale == 0 ? std::span<const uint8_t>(captionAtlas1x, captionAtlas1xSize)
                    : std::span<const uint8_t>(captionAtlas2x, captionAtlas2xSize);
}

// Width of the whole atlas, not of one panel: 1 x 374 x 4 = 1496 for scale 0 and 2 x 374 x 4 =
// 2992 for scale 1.
int64_t atlasWidth(int scale) { return (scale + 1) * captionWidth * captionEditions; }
int64_t atlasHeight(int scale) { return (scale + 1) * captionHeight; }

// Runs `f` and gives the message of the base::Fault it throws. A normal return gives the marker
// "(no fault)", so comparing with an expected message also catches a missing fault. Exceptions of
// other types pass through to the caller.
std::string faultText(const std::function<void()>& f) {
  try {
    f();
  } catch (const base::Fault& e) {
    return e.what();
  }
  return "(no fault)";
}

// ---------------------------------------------------------------------------
// An independent PNG codec for 8-bit RGB, non-interlaced images, written
// straight from the file format over zlib (no libpng): the oracle for what
// the module decodes, and the maker of atlases with other dimensions.

uint32_t readBE32(const uint8_t* p) {
  // The bytes are widened to uint32_t before the shift: as a promoted signed int, a first byte of
  // 0x80 or more would be shifted into the sign bit.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Writes the highest byte first, as PNG stores its integers: 1496 (0x5D8) becomes 00 00 05 D8.
void appendBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Rows are packed without padding, so pixel (x, y) starts at byte 3 x (y x width + x). A
// default-made image, 0 x 0 with no bytes, stands for a failed decode.
struct rgbImage {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
};

// Picks the neighbour (a left, b above, c above left) nearest to a + b - c. The order of the tests
// settles ties, a before b before c, and must stay so to agree with PNG encoders. For a = 8, b =
// 11, c = 10 the estimate is 9; a and c are both 1 away, and a wins.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// decodeRGB8(png): fails the test (and gives an empty image) on anything but
// a well-formed 8-bit RGB, non-interlaced PNG with correct checksums.
rgbImage decodeRGB8(std::span<const uint8_t> png) {
  rgbImage img;
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) {
    // ADD_FAILURE with an explicit return, because the ASSERT macros can only be used in functions
    // returning void.
    ADD_FAILURE() << "no PNG signature";
    return {};
  }
  std::vector<uint8_t> idat;
  bool sawEnd = false;
  // Walks the chunks up to IEND; bytes after it are not looked at. The two length checks below
  // come before any read of a chunk, so the walk stays inside the span.
  for (size_t at = 8; at < png.size() && !sawEnd;) {
    // 12 bytes is the smallest chunk: 4 of length, 4 of type, 4 of CRC. `at` is below the size
    // here, so the unsigned subtraction cannot wrap.
    if (png.size() - at < 12) {
      ADD_FAILURE() << "truncated chunk at " << at;
      return {};
    }
    const uint32_t length = readBE32(&png[at]);
    // The length comes from the file, so it is compared with what remains after the 12 fixed
    // bytes; the check above keeps that remainder from going below zero.
    if (png.size() - at - 12 < length) {
      ADD_FAILURE() << "truncated chunk at " << at;
      return {};
    }
    const uint8_t* type = &png[at + 4];
    const uint8_t* data = &png[at + 8];
    // The CRC covers the type and the data but not the length field, hence the start at `type` and
    // the 4 extra bytes.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, type, 4 + length));
    if (crc != readBE32(data + length)) {
      ADD_FAILURE() << "bad CRC at " << at;
      return {};
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      // The length is tested first, so that the header bytes read after it belong to this chunk.
      // Other formats are refused because the code below assumes 3 bytes a pixel and rows in plain
      // order.
      if (length != 13 || data[8] != 8 || data[9] != 2 || data[10] != 0 ||
          data[11] != 0 || data[12] != 0) {
        ADD_FAILURE() << "not an 8-bit RGB, non-interlaced PNG";
        return {};
      }
      img.width = readBE32(data);
      img.height = readBE32(data + 4);
    } else if (name == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so the pieces are joined in file
      // order and inflated together after the walk.
      idat.insert(idat.end(), data, data + length);
    } else if (name == "IEND") {
      sawEnd = true;
    }
    at += 12 + length;
  }
  // Also catches a file without an IHDR chunk, whose width and height are still 0.
  if (!sawEnd || img.width <= 0 || img.height <= 0) {
    ADD_FAILURE() << "incomplete PNG";
    return {};
  }
  const size_t rowBytes = static_cast<size_t>(3 * img.width);
  // Each row is preceded by one byte naming its filter. The 1x atlas thus inflates to 79 x (3 x
  // 1496 + 1) = 354631 bytes.
  std::vector<uint8_t> raw(static_cast<size_t>(img.height) * (rowBytes + 1));
  uLongf rawSize = raw.size();
  // `rawSize` goes in as the buffer's capacity and comes out as the bytes written. A valid stream
  // that is too short still gives Z_OK, so the size is compared as well.
  if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK || rawSize != raw.size()) {
    ADD_FAILURE() << "image data does not inflate to " << raw.size() << " bytes";
    return {};
  }
  img.rgb.assign(static_cast<size_t>(img.height) * rowBytes, 0);
  for (int64_t y = 0; y < img.height; ++y) {
    const uint8_t filter = raw[y * (rowBytes + 1)];
    const uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    uint8_t* cur = &img.rgb[y * rowBytes];
    // Points into the finished output, not into `raw`: the filters predict from reconstructed
    // bytes, which is why rows must be undone from top to bottom.
    const uint8_t* prev = y > 0 ? &img.rgb[(y - 1) * rowBytes] : nullptr;
    for (size_t i = 0; i < rowBytes; ++i) {
      // The same channel of the pixel to the left, 3 bytes back; b is the byte above and c the one
      // above left. Neighbours outside the image count as 0.
      const int a = i >= 3 ? cur[i - 3] : 0;
      const int b = prev ? prev[i] : 0;
      const int c = prev && i >= 3 ? prev[i - 3] : 0;
      int predictor = 0;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        // The sum is taken in int, so it keeps its ninth bit: 200 and 100 give 150.
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = paeth(a, b, c); break;
        default:
          ADD_FAILURE() << "bad filter " << int{filter} << " in row " << y;
          return {};
      }
      // The addition is modulo 256, as the filters require: a stored 250 with predictor 10 gives
      // 260, kept as 4.
      cur[i] = static_cast<uint8_t>(in[i] + predictor);
    }
  }
  return img;
}

void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  appendBE32(out, static_cast<uint32_t>(data.size()));
  // Remembers where the type begins, since the CRC starts there and not at the length. An index is
  // kept rather than a pointer because the inserts below may move the buffer.
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  appendBE32(out, static_cast<uint32_t>(crc32(0, &out[typeAt], static_cast<uInt>(4 + data.size()))));
}

// encodeRGB8(width, height, fill): an 8-bit RGB PNG of one colour.
std::vector<uint8_t> encodeRGB8(uint32_t width, uint32_t height, uint8_t fill) {
  std::vector<uint8_t> out(kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  appendBE32(ihdr, width);
  appendBE32(ihdr, height);
  // Bit depth 8 and colour type 2 (RGB), then zeros for compression, filter method and no
  // interlace: the one format `decodeRGB8` accepts.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  appendChunk(out, "IHDR", ihdr);
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < height; ++y) {
    // Filter 0 in front of each row: the bytes that follow are the pixels themselves. `fill` goes
    // to all three channels, so the colour is a grey.
    raw.push_back(0);
    raw.insert(raw.end(), 3 * size_t{width}, fill);
  }
  // Room for the worst case; `compress` then sets `packedSize` to the real length and the buffer
  // is cut to it, so that no spare bytes enter the chunk.
  std::vector<uint8_t> packed(compressBound(raw.size()));
  uLongf packedSize = packed.size();
  EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), raw.size()), Z_OK);
  packed.resize(packedSize);
  appendChunk(out, "IDAT", packed);
  appendChunk(out, "IEND", {});
  return out;
}

// The oracle's view of an embedded atlas, decoded once per test program.
const rgbImage& oracle(int scale) {
  // The first call decodes both scales, whichever is asked for. A failed decode is reported in the
  // test that made that call; later tests see an empty image and stop at their size checks.
  static const rgbImage images[captionScales] = {decodeRGB8(embedded(0)), decodeRGB8(embedded(1))};
  return images[scale];
}

// ---------------------------------------------------------------------------
// The embedded atlases.

TEST(CaptionAtlasTest, EmbeddedBytesAreTheCommittedFiles) {
  // The asset files are read from the source tree, so that tree must be present when the test
  // runs.
  const char* files[captionScales] = {"captions-1x.png", "captions-2x.png"};
  for (int scale = 0; scale < captionScales; ++scale) {
    SCOPED_TRACE(files[scale]);
    std::ifstream in(std::string(AMBIVOX_SOURCE_DIR) +
                         "/velmor-plugins/plugins/spatial/ambivox/assets/" + files[scale],
                     std::ios::binary);
    ASSERT_TRUE(in) << "cannot read the asset";
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const std::span<const uint8_t> bytes = embedded(scale);
    // Must stop the test on a mismatch: the comparison below takes its length from the embedded
    // bytes alone and would read past a shorter file.
    ASSERT_EQ(bytes.size(), file.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin()));
    // The embedded bytes are also expected to start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % 16, 0u);
  }
}

TEST(CaptionAtlasTest, EmbeddedAtlasesAre8BitRGBNotInterlaced) {
  for (int scale = 0; scale < captionScales; ++scale) {
    SCOPED_TRACE(scale);
    const std::span<const uint8_t> png = embedded(scale);
    // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk (12 fixed, 13 of data),
    // enough for the fixed offsets read below.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(std::memcmp(png.data(), kSignature, 8), 0);
    EXPECT_EQ(readBE32(&png[8]), 13u);  // IHDR length
    EXPECT_EQ(std::memcmp(&png[12], "IHDR", 4), 0);
    EXPECT_EQ(readBE32(&png[16]), static_cast<uint32_t>(atlasWidth(scale)));
    EXPECT_EQ(readBE32(&png[20]), static_cast<uint32_t>(atlasHeight(scale)));
    EXPECT_EQ(png[24], 8);   // bit depth
    EXPECT_EQ(png[25], 2);   // colour type: RGB
    EXPECT_EQ(png[26], 0);   // compression
    EXPECT_EQ(png[27], 0);   // filter method
    EXPECT_EQ(png[28], 0);   // interlace: none
  }
}

TEST(CaptionAtlasTest, DecodeMatchesIndependentDecoder) {
  for (int scale = 0; scale < captionScales; ++scale) {
    SCOPED_TRACE(scale);
    const rgbImage& want = oracle(scale);
    ASSERT_EQ(want.width, atlasWidth(scale));
    ASSERT_EQ(want.height, atlasHeight(scale));
    const RGBAImage got = decodeCaptionAtlas(embedded(scale), atlasWidth(scale), atlasHeight(scale));
    EXPECT_EQ(got.Bounds, (Rectangle{0, 0, want.width, want.height}));
    ASSERT_EQ(got.Stride, 4 * want.width);
    // The pixel loop below indexes `Pix` by the oracle's size, so a wrong size has to end the test
    // here.
    ASSERT_EQ(got.Pix.size(), static_cast<size_t>(4 * want.width * want.height));
    size_t mismatches = 0;
    for (size_t p = 0; p < want.rgb.size() / 3; ++p) {
      // Pixel p sits at 3p in the oracle and at 4p in the result: pixel 2 compares bytes 6 to 8
      // with bytes 8 to 10, and byte 11 is its alpha. Differences are counted, so a bad atlas
      // gives one failure rather than thousands.
      for (int ch = 0; ch < 3; ++ch) mismatches += got.Pix[4 * p + ch] != want.rgb[3 * p + ch];
      mismatches += got.Pix[4 * p + 3] != 255;
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

// Wrong dimensions are refused with the fixed message, whichever side is off.
TEST(CaptionAtlasTest, WrongDimensionsAreRejected) {
  struct Case {
    uint32_t width, height;
  };
  // One pixel off on either side of each dimension, then the full 2x atlas and the size of a
  // single panel.
  for (const Case c : {Case{1495, 79}, Case{1497, 79}, Case{1496, 78}, Case{1496, 80},
                       Case{2992, 158}, Case{374, 79}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<uint8_t> png = encodeRGB8(c.width, c.height, 245);
    EXPECT_EQ(faultText([&] { decodeCaptionAtlas(png, 1496, 79); }), kDimensionsMessage);
  }
  // The right size from the same encoder decodes: the encoder is sound.
  const RGBAImage ok = decodeCaptionAtlas(encodeRGB8(1496, 79, 245), 1496, 79);
  EXPECT_EQ(ok.Pix[0], 245);
  EXPECT_EQ(ok.Pix[3], 255);
}

TEST(CaptionAtlasTest, BuildRejectsAnAtlasOfOtherDimensions) {
  // One column short. Cutting alone would not notice, since 1495 / 4 rounds down to panels 373
  // wide; the size check has to refuse it.
  const std::vector<uint8_t> narrow = encodeRGB8(1495, 79, 245);
  EXPECT_EQ(faultText([&] { buildCaptionTable(narrow, embedded(1)); }), kDimensionsMessage);
  // Each atlas is checked against its own scale: swapped atlases fail.
  EXPECT_EQ(faultText([&] { buildCaptionTable(embedded(1), embedded(0)); }), kDimensionsMessage);
  // Here the first atlas is right, so the fault comes from the second one.
  EXPECT_EQ(faultText([&] { buildCaptionTable(embedded(0), embedded(0)); }), kDimensionsMessage);
  EXPECT_EQ(faultText([&] { buildCaptionTable(embedded(0), encodeRGB8(2992, 157, 245)); }),
            kDimensionsMessage);
}

// Bytes that are no valid PNG give the decoder's own message as a fault.
TEST(CaptionAtlasTest, DecodingErrorsAreFaults) {
  const std::span<const uint8_t> good = embedded(0);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> corrupt(good.begin(), good.end());
  corrupt[good.size() / 2] ^= 0x5a;  // inside the image data: its CRC fails
  std::vector<uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'};
  std::vector<uint8_t> none;
  for (const std::vector<uint8_t>* bytes : {&truncated, &corrupt, &text, &none}) {
    const std::string message = faultText([&] { decodeCaptionAtlas(*bytes, 1496, 79); });
    EXPECT_NE(message, "(no fault)") << "size " << bytes->size();
    // The truncated and corrupted atlases keep a sound header with the right size, so their faults
    // must come from decoding the pixels.
    EXPECT_NE(message, kDimensionsMessage);
    EXPECT_FALSE(message.empty());
  }
}

// ---------------------------------------------------------------------------
// Cutting.

TEST(CutCaptionPanelsTest, PanelsAreCopiesOfTheQuarters) {
  // 9 x 2 atlas with every byte distinct: panels of 2 x 2, the last column
  // belongs to no panel.
  RGBAImage atlas = ui::native::NewRGBA(Rectangle{0, 0, 9, 2});
  // The atlas has 9 x 2 x 4 = 72 bytes, few enough for each to hold its own index.
  for (size_t i = 0; i < atlas.Pix.size(); ++i) atlas.Pix[i] = static_cast<uint8_t>(i);
  const captionPanels panels = cutCaptionPanels(atlas);
  for (int e = 0; e < captionEditions; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(panels[e].Bounds, (Rectangle{0, 0, 2, 2}));
    ASSERT_EQ(panels[e].Stride, 8);
    std::vector<uint8_t> want;
    for (int y = 0; y < 2; ++y) {
      // Atlas rows are 36 bytes and panel rows 8. Edition 3 in row 1 therefore holds bytes 60 to
      // 67, and 68 to 71, the ninth column, appear nowhere.
      for (int b = 0; b < 8; ++b) want.push_back(static_cast<uint8_t>(y * 36 + e * 8 + b));
    }
    EXPECT_EQ(panels[e].Pix, want);
  }
}

TEST(CutCaptionPanelsTest, PixelsShortOfTheBoundsAreAFault) {
  RGBAImage atlas = ui::native::NewRGBA(Rectangle{0, 0, 8, 3});
  // The bounds need 3 rows of 32 bytes, 96 in all; one byte less must already be refused.
  atlas.Pix.pop_back();
  EXPECT_EQ(faultText([&] { cutCaptionPanels(atlas); }), "index out of range");
}

// ---------------------------------------------------------------------------
// The caption table.

TEST(CaptionTableTest, PanelsAreTheAtlasRegions) {
  const captionTable& table = editorCaptions();
  for (int scale = 0; scale < captionScales; ++scale) {
    const int64_t w = (scale + 1) * captionWidth, h = (scale + 1) * captionHeight;
    const rgbImage& atlas = oracle(scale);
    // Stops here if the oracle failed to decode, before its pixels are indexed.
    ASSERT_EQ(atlas.width, 4 * w);
    for (int e = 0; e < captionEditions; ++e) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " edition " << e);
      const RGBAImage& panel = table[scale][e];
      EXPECT_EQ(panel.Bounds, (Rectangle{0, 0, w, h}));
      ASSERT_EQ(panel.Stride, 4 * w);
      ASSERT_EQ(panel.Pix.size(), static_cast<size_t>(4 * w * h));
      size_t mismatches = 0;
      for (int64_t y = 0; y < h; ++y) {
        for (int64_t x = 0; x < w; ++x) {
          const uint8_t* got = &panel.Pix[y * panel.Stride + 4 * x];
          // Column x of panel e is atlas column e x w + x: at scale 0, edition 2 begins at column
          // 748, byte 2244 of the row.
          const uint8_t* want = &atlas.rgb[3 * (y * atlas.width + e * w + x)];
          mismatches += got[0] != want[0] || got[1] != want[1] || got[2] != want[2] || got[3] != 255;
        }
      }
      EXPECT_EQ(mismatches, 0u);
    }
  }
}

// Where the dark pixels (the letters) of a panel lie.
struct inkBox {
  int64_t left, top, right, bottom;  // right and bottom exclusive
  int64_t dark = 0;                  // count of dark pixels
};

inkBox findInk(const RGBAImage& panel) {
  // Starts inside out, with left and top at the far edges and right and bottom at 0, so the first
  // dark pixel sets all four sides. A panel without dark pixels keeps this state and `dark` 0.
  inkBox box{panel.Bounds.Width(), panel.Bounds.Height(), 0, 0};
  for (int64_t y = 0; y < panel.Bounds.Height(); ++y) {
    for (int64_t x = 0; x < panel.Bounds.Width(); ++x) {
      // Only the red channel is read, which is enough for grey pixels; the test that uses this box
      // checks separately that the channels are equal.
      if (panel.Pix[y * panel.Stride + 4 * x] >= 96) continue;
      ++box.dark;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

TEST(CaptionTableTest, PanelsShowDarkTextOnLightGrey) {
  const captionTable& table = editorCaptions();
  // Filled one by one in the loop below. A failed ASSERT there leaves the whole test, so the
  // comparison of scales at the end never reads an unset box.
  inkBox boxes[captionScales][captionEditions];
  for (int scale = 0; scale < captionScales; ++scale) {
    const int64_t factor = scale + 1;
    const int64_t w = factor * captionWidth, h = factor * captionHeight;
    const int64_t margin = 8 * factor;
    for (int e = 0; e < captionEditions; ++e) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " edition " << e);
      const RGBAImage& panel = table[scale][e];
      ASSERT_EQ(panel.Pix.size(), static_cast<size_t>(4 * w * h));
      auto pixel = [&](int64_t x, int64_t y) { return &panel.Pix[y * panel.Stride + 4 * x]; };
      size_t nonGrey = 0, marginInk = 0;
      for (int64_t y = 0; y < h; ++y) {
        for (int64_t x = 0; x < w; ++x) {
          const uint8_t* p = pixel(x, y);
          nonGrey += p[0] != p[1] || p[1] != p[2] || p[3] != 255;
          const bool inMargin = x < margin || x >= w - margin || y < margin || y >= h - margin;
          // Compared with the exact background value, so even a faint edge of a letter counts as
          // ink here, unlike in `findInk`.
          if (inMargin) marginInk += p[0] != 245 || p[1] != 245 || p[2] != 245;
        }
      }
      EXPECT_EQ(nonGrey, 0u) << "black, grey and white only, opaque";
      EXPECT_EQ(marginInk, 0u) << "the margin strip is background";
      // The first pair spells out its type and thereby fixes the element type of the list; the
      // others can then be bare braces.
      for (const auto& [x, y] : {std::pair{int64_t{0}, int64_t{0}}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
        const uint8_t* p = pixel(x, y);
        EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<uint8_t, 4>{245, 245, 245, 255}));
      }
      const inkBox box = findInk(panel);
      boxes[scale][e] = box;
      // Bold type: a good part of the panel is nearly black.
      EXPECT_GT(box.dark, w * h / 12);
      // The words fill most of the height and are centred.
      EXPECT_GE(box.bottom - box.top, h / 2);
      // Compares the gap on the left with the gap on the right; they may differ by 5 pixels at
      // natural size and 10 at twice.
      EXPECT_LE(std::abs(box.left - (w - box.right)), 5 * factor);
      EXPECT_LE(std::abs(box.top - (h - box.bottom)), 6 * factor);
    }
  }
  // The second scale shows the same captions at twice the resolution.
  for (int e = 0; e < captionEditions; ++e) {
    SCOPED_TRACE(e);
    const inkBox& one = boxes[0][e];
    const inkBox& two = boxes[1][e];
    EXPECT_NEAR(two.right - two.left, 2 * (one.right - one.left), 4);
    EXPECT_NEAR(two.bottom - two.top, 2 * (one.bottom - one.top), 4);
    // Doubling both sides gives four times the area, so the count of dark pixels must grow by a
    // factor between 3.6 and 4.4.
    EXPECT_NEAR(static_cast<double>(two.dark) / static_cast<double>(one.dark), 4.0, 0.4);
  }
}

TEST(CaptionTableTest, EveryEditionHasItsOwnCaption) {
  const captionTable& table = editorCaptions();
  for (int scale = 0; scale < captionScales; ++scale) {
    for (int a = 0; a < captionEditions; ++a) {
      // Starts at a + 1, so each pair of editions is compared once and no panel with itself.
      for (int b = a + 1; b < captionEditions; ++b) {
        EXPECT_NE(table[scale][a].Pix, table[scale][b].Pix) << scale << ": " << a << " and " << b;
      }
    }
  }
}

TEST(CaptionTableTest, BuiltOnceAndShared) {
  const captionTable& first = editorCaptions();
  const captionTable& second = editorCaptions();
  EXPECT_EQ(&first, &second);
  // The pixel buffer is compared too: a table refilled in place would keep its own address but
  // could change this one.
  EXPECT_EQ(first[1][3].Pix.data(), second[1][3].Pix.data());
}

// ---------------------------------------------------------------------------
// The run-once loader.

std::atomic<int> goodBuilds{0};
// A plain function with a global counter, because `captionLoader::Build` is a function pointer and
// cannot carry captured state. The 1 x 1 panel marks the table as this build's own.
captionTable countedBuild() {
  ++goodBuilds;
  captionTable table;
  table[0][0] = ui::native::NewRGBA(Rectangle{0, 0, 1, 1});
  return table;
}

std::atomic<int> failedBuilds{0};
// The run's number goes into the message, so a second attempt would show as "#2". `Panic` throws,
// so nothing is returned.
captionTable failingBuild() {
  ++failedBuilds;
  base::Panic("broken caption atlas #" + std::to_string(failedBuilds.load()));
}

// A real build that fails on its first atlas, to show that faults of the decoding path are kept by
// the loader like those of a stub.
captionTable narrowAtlasBuild() {
  static const std::vector<uint8_t> narrow = encodeRGB8(1495, 79, 245);
  return buildCaptionTable(narrow, embedded(1));
}

TEST(CaptionLoaderTest, BuildsOnFirstGetOnly) {
  goodBuilds = 0;
  captionLoader loader(countedBuild);
  // Constructing the loader must not run the build.
  EXPECT_EQ(goodBuilds, 0);
  const captionTable& first = loader.Get();
  const captionTable& second = loader.Get();
  EXPECT_EQ(goodBuilds, 1);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first[0][0].Bounds.Width(), 1);
}

TEST(CaptionLoaderTest, FailedBuildFailsEveryLaterCallTheSameWay) {
  failedBuilds = 0;
  captionLoader loader(failingBuild);
  EXPECT_EQ(faultText([&] { loader.Get(); }), "broken caption atlas #1");
  // Still "#1": the stored exception is thrown again and the build is not retried.
  EXPECT_EQ(faultText([&] { loader.Get(); }), "broken caption atlas #1");
  EXPECT_EQ(failedBuilds, 1);

  captionLoader narrow(narrowAtlasBuild);
  EXPECT_EQ(faultText([&] { narrow.Get(); }), kDimensionsMessage);
  EXPECT_EQ(faultText([&] { narrow.Get(); }), kDimensionsMessage);
}

// ---------------------------------------------------------------------------
// Several threads at once.

template <class F>
void onThreads(int n, F f) {
  // Holds every thread until all n have arrived, so that their calls to `f` overlap as far as
  // possible.
  std::latch start(n);
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    // `f` is shared by reference, which is sound because the threads are joined before this
    // function returns; `i` is copied because the loop changes it. An exception leaving `f` would
    // end the program, so `f` must catch its own.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      f(i);
    });
  }
  for (std::thread& t : threads) t.join();
}

TEST(CaptionsConcurrentTest, EveryThreadGetsTheSameTable) {
  constexpr int kThreads = 8;
  // Each thread writes only its own slot, and the joins come before the reads below, so no lock is
  // needed.
  const captionTable* seen[kThreads] = {};
  const uint8_t* pixels[kThreads] = {};
  onThreads(kThreads, [&](int i) {
    // An earlier test in the same process may already have built this table; the loader tests
    // below use a fresh loader and so do exercise the first call.
    seen[i] = &editorCaptions();
    pixels[i] = (*seen[i])[0][1].Pix.data();
  });
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], &editorCaptions());
    EXPECT_EQ(pixels[i], editorCaptions()[0][1].Pix.data());
  }
}

TEST(CaptionsConcurrentTest, LoaderBuildsOnceAcrossThreads) {
  constexpr int kThreads = 8;
  goodBuilds = 0;
  captionLoader loader(countedBuild);
  const captionTable* seen[kThreads] = {};
  onThreads(kThreads, [&](int i) { seen[i] = &loader.Get(); });
  EXPECT_EQ(goodBuilds, 1);
  for (int i = 1; i < kThreads; ++i) EXPECT_EQ(seen[i], seen[0]);
}

TEST(CaptionsConcurrentTest, FailedBuildFailsOnEveryThread) {
  constexpr int kThreads = 8;
  failedBuilds = 0;
  captionLoader loader(failingBuild);
  std::string messages[kThreads];
  // The fault is caught inside the thread that meets it and only its text is handed back.
  onThreads(kThreads, [&](int i) { messages[i] = faultText([&] { loader.Get(); }); });
  // One attempt for eight callers: those that did not run the build receive the stored exception,
  // with the same "#1".
  EXPECT_EQ(failedBuilds, 1);
  for (const std::string& m : messages) EXPECT_EQ(m, "broken caption atlas #1");
}

}  // namespace
}  // namespace velmor::plugins::ambivox
