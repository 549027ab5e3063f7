/*
 * Scales an RGBA image to a frame and writes a band of its rows in a visual's pixel layout.
 * Convert checks all its arguments first, then builds one column map for the whole band and picks
 * a source row per frame row. A byte-shuffling path serves the common 32-bit layout; other layouts
 * go through Pixel and Channel. Source alpha is never read.
 */
#include "velmor/pkg/ui/native/internal/pixfmt/pixfmt.h"

#include <cstddef>

namespace velmor::ui::native::pixfmt {
namespace {

using Wide = __int128;

constexpr int64_t kMaxWidth = int64_t{1} << 58;  // keeps width x 32 bits exact

// validSource: the source has pixels, and every row it reports lies inside its
// byte array.
bool validSource(const RGBAImage& src) {
  const int64_t sw = src.Bounds.Width();
  const int64_t sh = src.Bounds.Height();
  if (sw <= 0 || sh <= 0) return false;
  const Wide rowBytes = Wide{4} * sw;
  if (Wide{src.Stride} < rowBytes) return false;
  // The last row needs only its pixels, not a full stride: 2 rows of 3 pixels with stride 16 need
  // 16 + 12 = 28 bytes. The 128-bit type keeps the product from overflowing.
  const Wide needed = Wide{sh - 1} * src.Stride + rowBytes;
  return needed <= static_cast<Wide>(src.Pix.size());
}

}  // namespace

uint32_t Channel(uint32_t mask, uint8_t value) {
  if (mask == 0) return 0;
  // Isolates the lowest set bit of the mask. For mask 0xF800 and value 128, unit is 0x800 and max
  // 31; (31 * 128 + 127) / 255 is 16, placed as 0x8000.
  const uint32_t unit = mask & (0u - mask);
  const uint32_t max = mask / unit;
  return unit * ((max * value + 127u) / 255u);
}

uint32_t Visual::Opaque() const {
  if (Depth == 32) return ~(Red | Green | Bl);
  return 0;
}

bool Visual::Fast() const {
  return BitsPerPixel == 32 && !MSBFirst && Red == 0x00FF0000u && Green == 0x0000FF00u &&
         Bl == 0x000000FFu;
}

int64_t Visual::Stride(int64_t width) const {
  const int64_t pad = ScanlinePad == 0 ? 32 : ScanlinePad;
  const int64_t bits = width * BitsPerPixel;
  // Rounds up to whole pad units: 5 pixels of 24 bits are 120 bits, padded to 128, so 16 bytes.
  return ((bits + pad - 1) / pad) * pad / 8;
}

uint32_t Visual::Pixel(uint8_t r, uint8_t g, uint8_t b) const {
  return Opaque() | Channel(Red, r) | Channel(Green, g) | Channel(Bl, b);
}

SampleMap::SampleMap(int64_t sourceWidth, int64_t width) : size_(width < 0 ? 0 : width) {
  // An empty heap_ means the entries are in inline_; operator[] makes the same test, so the two
  // must agree.
  if (size_ > static_cast<int64_t>(inline_.size())) heap_.resize(static_cast<size_t>(size_));
  int64_t* out = heap_.empty() ? inline_.data() : heap_.data();
  for (int64_t x = 0; x < size_; ++x) {
    // For 10 source columns and a width of 4 the entries are 0, 2, 5 and 7.
    out[x] = width == sourceWidth ? x : static_cast<int64_t>(Wide{x} * sourceWidth / width);
  }
}

SampleMap sampleMap(int64_t sourceWidth, int64_t width) { return SampleMap(sourceWidth, width); }

std::span<const uint8_t> sourceRow(const RGBAImage& src, int64_t height, int64_t y) {
  const int64_t sh = src.Bounds.Height();
  const int64_t sy = height == sh ? y : static_cast<int64_t>(Wide{y} * sh / height);
  const size_t start = static_cast<size_t>(sy) * static_cast<size_t>(src.Stride);
  return std::span<const uint8_t>(src.Pix).subspan(start,
                                                   static_cast<size_t>(4 * src.Bounds.Width()));
}

base::Status Visual::Convert(std::span<uint8_t> dst, const RGBAImage& src, int64_t width,
                             int64_t height, int64_t y0, int64_t y1) const {
  if (BitsPerPixel != 8 && BitsPerPixel != 16 && BitsPerPixel != 24 && BitsPerPixel != 32) {
    return base::Unexpected(ErrFormat);
  }
  if (width < 0 || height < 0 || width > kMaxWidth) {
    return base::Unexpected(base::Error::New("pixfmt: destination too small"));
  }
  const int64_t stride = Stride(width);
  // dst must hold the whole frame even for a narrow band, since row y is written at y * stride.
  if (static_cast<Wide>(dst.size()) < Wide{height} * stride || y0 < 0 || y1 > height || y1 < y0) {
    return base::Unexpected(base::Error::New("pixfmt: destination too small"));
  }
  if (width > 0 && height > 0 && !validSource(src)) {
    return base::Unexpected(base::Error::New("pixfmt: invalid source image"));
  }
  // Past this line width and height are at least 1, so the source has been checked and the scaling
  // divisions have non-zero divisors.
  if (width == 0 || y0 == y1) return base::OkStatus();

  const SampleMap xs = sampleMap(src.Bounds.Width(), width);
  const bool fast = Fast();
  const uint32_t opaque = Opaque();
  const uint8_t alpha = static_cast<uint8_t>(opaque >> 24);
  const int64_t bytes = BitsPerPixel / 8;

  for (int64_t y = y0; y < y1; ++y) {
    const std::span<const uint8_t> row = sourceRow(src, height, y);
    uint8_t* out = dst.data() + static_cast<size_t>(y * stride);
    if (fast) {
      for (int64_t x = 0; x < width; ++x) {
        const uint8_t* p = row.data() + 4 * xs[x];
        uint8_t* o = out + 4 * x;
        // Stores blue, green, red, the same bytes the general path would give, because 8-bit
        // fields rescale to the value itself.
        o[0] = p[2];
        o[1] = p[1];
        o[2] = p[0];
        o[3] = alpha;
      }
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      const uint8_t* p = row.data() + 4 * xs[x];
      const uint32_t pixel = Pixel(p[0], p[1], p[2]);
      uint8_t* o = out + x * bytes;
      for (int64_t i = 0; i < bytes; ++i) {
        // For 3 bytes the shifts run 16, 8, 0 with the most significant byte first, otherwise 0,
        // 8, 16.
        const int64_t shift = MSBFirst ? 8 * (bytes - 1 - i) : 8 * i;
        o[i] = static_cast<uint8_t>(pixel >> shift);
      }
    }
  }
  return base::OkStatus();
}

}  // namespace velmor::ui::native::pixfmt
