// File: velmor/pkg/ui/native/internal/pixfmt/pixfmt.h
//
// Turns the rows of an RGBA image into the X server's ZPixmap layout for one
// visual (colour masks, bits per pixel, scanline pad, image byte order) and
// scales the image to the frame's size on the way by nearest neighbour (each
// frame column and row takes the source column and row under its top-left
// corner). Only the native window uses it.
//
// Stateless: every operation works on its arguments alone and may run on any
// thread. `Convert` allocates only the column map of frames wider than four
// pixels, once per call. All sizes are signed 64-bit.
#ifndef VELMOR_PKG_UI_NATIVE_INTERNAL_PIXFMT_PIXFMT_H_
#define VELMOR_PKG_UI_NATIVE_INTERNAL_PIXFMT_PIXFMT_H_

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "velmor/pkg/ui/native/image.h"

namespace velmor::ui::native::pixfmt {

// ErrFormat: bits per pixel other than 8, 16, 24 or 32.
inline constexpr base::Sentinel ErrFormat{"pixfmt: unsupported pixel format"};

// Channel(mask, value): the 8-bit component rescaled to the field of `mask`
// (rounded to nearest) and placed at the field's position; 0 for mask 0.
uint32_t Channel(uint32_t mask, uint8_t value);

// Visual: the pixel layout of a window. Copied by value.
struct Visual {
  uint8_t Depth = 0;         // depth of the window in bits
  uint8_t BitsPerPixel = 0;  // of the pixmap format for that depth
  uint8_t ScanlinePad = 0;   // of that pixmap format, in bits; 0 reads as 32
  bool MSBFirst = false;     // the server's image byte order
  uint32_t Red = 0;
  uint32_t Green = 0;
  uint32_t Bl = 0;  // blue mask

  // Opaque(): on a 32-deep visual every bit outside the colour masks (the
  // alpha field); 0 on any other depth.
  uint32_t Opaque() const;

  // Fast(): 32 bits per pixel, least significant byte first, red 0xFF0000,
  // green 0xFF00, blue 0xFF (any depth).
  bool Fast() const;

  // Stride(width): bytes per frame row, padded to the scanline pad. Defined for
  // widths from 0 to 2^58.
  int64_t Stride(int64_t width) const;

  // Pixel(r, g, b): the pixel value, alpha bits included.
  uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) const;

  // Convert(dst, src, width, height, y0, y1): writes rows y0 to y1 - 1 of the
  // width x height frame (rows of Stride(width) bytes) into dst, scaled from
  // the whole source image. Padding bytes and the rows outside the band are
  // left as they are. Errors, all before any byte is written: ErrFormat; "pixfmt:
  // destination too small" for a short dst, a band outside 0..height, an
  // inverted band or a negative frame size; "pixfmt: invalid source image" for
  // a source with no pixels, or whose stride or byte array is too short for
  // its bounds, when the band holds at least one pixel.
  base::Status Convert(std::span<uint8_t> dst, const RGBAImage& src, int64_t width, int64_t height,
                       int64_t y0, int64_t y1) const;
};

// SampleMap: the source column of each frame column. Holds up to four entries
// without allocating.
class SampleMap {
 public:
  SampleMap(int64_t sourceWidth, int64_t width);
  int64_t operator[](int64_t x) const {
    return heap_.empty() ? inline_[static_cast<size_t>(x)] : heap_[static_cast<size_t>(x)];
  }
  int64_t size() const { return size_; }

 private:
  int64_t size_ = 0;
  std::array<int64_t, 4> inline_{};
  std::vector<int64_t> heap_;
};

// sampleMap(sw, w): entry x is x when w equals sw, else floor(x * sw / w).
SampleMap sampleMap(int64_t sourceWidth, int64_t width);

// sourceRow(src, height, y): the 4 x (source width) bytes of the source row
// that frame row y of a frame `height` rows tall reads. The source must have
// passed Convert's checks.
std::span<const uint8_t> sourceRow(const RGBAImage& src, int64_t height, int64_t y);

}  // namespace velmor::ui::native::pixfmt

#endif  // VELMOR_PKG_UI_NATIVE_INTERNAL_PIXFMT_PIXFMT_H_
