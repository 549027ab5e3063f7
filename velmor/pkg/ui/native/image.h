// File: velmor/pkg/ui/native/image.h
//
// The RGBA raster that the editor shows: a bounds rectangle (left and top
// inclusive, right and bottom exclusive), 4 bytes per pixel in the order R, G,
// B, A, and a row stride in bytes. Row r (counted from the top edge) begins at
// byte r x Stride of `Pix`, column c (counted from the left edge) at byte 4c of
// that row. The native window only reads images; it never writes them.
//
// Plain value types: no locks, no shared state. `NewRGBA` allocates.
#ifndef VELMOR_PKG_UI_NATIVE_IMAGE_H_
#define VELMOR_PKG_UI_NATIVE_IMAGE_H_

#include <cstdint>
#include <vector>

namespace velmor::ui::native {

// Rectangle: Left and Top inclusive, Right and Bottom exclusive.
struct Rectangle {
  int64_t Left = 0;
  int64_t Top = 0;
  int64_t Right = 0;
  int64_t Bottom = 0;

  int64_t Width() const { return Right - Left; }
  int64_t Height() const { return Bottom - Top; }
  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// RGBAImage: a raster of 4-byte R, G, B, A pixels.
struct RGBAImage {
  Rectangle Bounds;
  int64_t Stride = 0;  // bytes from one row to the next
  std::vector<uint8_t> Pix;
};

// NewRGBA(bounds): a zero-filled image of the bounds' size with rows of exactly
// 4 x width bytes. An empty or inverted rectangle gives an image without
// pixels.
RGBAImage NewRGBA(Rectangle bounds);

}  // namespace velmor::ui::native

#endif  // VELMOR_PKG_UI_NATIVE_IMAGE_H_
