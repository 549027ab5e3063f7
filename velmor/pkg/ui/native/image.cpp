/*
 * Builds zeroed RGBA rasters; a rectangle without area collapses to its top-left corner, so its
 * width and height read 0 and Pix stays empty.
 */
#include "velmor/pkg/ui/native/image.h"

#include <cstddef>

namespace velmor::ui::native {

RGBAImage NewRGBA(Rectangle bounds) {
  RGBAImage img;
  img.Bounds = bounds;
  const int64_t w = bounds.Width();
  const int64_t h = bounds.Height();
  if (w <= 0 || h <= 0) {
    img.Bounds = Rectangle{bounds.Left, bounds.Top, bounds.Left, bounds.Top};
    return img;
  }
  img.Stride = 4 * w;
  img.Pix.assign(static_cast<size_t>(img.Stride) * static_cast<size_t>(h), 0);
  return img;
}

}  // namespace velmor::ui::native
