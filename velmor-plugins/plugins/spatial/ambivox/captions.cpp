#include "velmor-plugins/plugins/spatial/ambivox/captions.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/fault.h"

// libpng's console messages go to this stream: the module's copy of the
// library names it in place of the C library's `stderr` (see
// velmor-plugins/CMakeLists.txt). The simplified reader used here installs
// its own handlers, so nothing is written in practice.
extern "C" {
FILE* velmor_png_stderr = stderr;
}

namespace velmor::plugins::ambivox {

namespace {

using ui::native::Rectangle;
using ui::native::RGBAImage;

constexpr const char* kDimensionsMessage =
    "invalid Ambivox caption atlas dimensions";

// pngImage: libpng's simplified reader, released on every path. The reader
// reports failures in its record (it never unwinds through our frames).
class pngImage {
 public:
  pngImage() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~pngImage() { png_image_free(&image_); }
  pngImage(const pngImage&) = delete;
  pngImage& operator=(const pngImage&) = delete;

  png_image& get() { return image_; }

  // fail(): the decoder's own message as a fault.
  [[noreturn]] void fail() const {
    base::Panic(std::string(image_.message,
                            strnlen(image_.message, sizeof image_.message)));
  }

 private:
  png_image image_;
};

captionTable buildEmbeddedCaptions() {
  return buildCaptionTable(
      std::span<const uint8_t>(captionAtlas1x, captionAtlas1xSize),
      std::span<const uint8_t>(captionAtlas2x, captionAtlas2xSize));
}

}  // namespace

RGBAImage decodeCaptionAtlas(std::span<const uint8_t> png, int64_t width,
                             int64_t height) {
  pngImage reader;
  png_image& image = reader.get();
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    reader.fail();
  }
  // The header gives the size: a wrong one is refused before any allocation.
  if (static_cast<int64_t>(image.width) != width ||
      static_cast<int64_t>(image.height) != height) {
    base::Panic(kDimensionsMessage);
  }
  image.format = PNG_FORMAT_RGBA;
  RGBAImage atlas = ui::native::NewRGBA(Rectangle{0, 0, width, height});
  if (!png_image_finish_read(&image, nullptr, atlas.Pix.data(),
                             static_cast<png_int_32>(atlas.Stride), nullptr)) {
    reader.fail();
  }
  return atlas;
}

captionPanels cutCaptionPanels(const RGBAImage& atlas) {
  const int64_t width = atlas.Bounds.Width() / captionEditions;
  const int64_t height = atlas.Bounds.Height();
  captionPanels panels;
  for (RGBAImage& panel : panels) {
    panel = ui::native::NewRGBA(Rectangle{0, 0, width, height});
  }
  if (width <= 0 || height <= 0) return panels;

  const size_t rowBytes = static_cast<size_t>(4 * width);
  const size_t atlasRow = static_cast<size_t>(4 * atlas.Bounds.Width());
  base::Check(atlas.Stride >= 4 * atlas.Bounds.Width() &&
                  atlas.Pix.size() >= static_cast<size_t>(atlas.Stride) *
                                              static_cast<size_t>(height - 1) +
                                          atlasRow,
              "index out of range");
  for (int edition = 0; edition < captionEditions; ++edition) {
    RGBAImage& panel = panels[edition];
    const size_t left = static_cast<size_t>(edition) * rowBytes;
    for (int64_t y = 0; y < height; ++y) {
      std::memcpy(panel.Pix.data() + static_cast<size_t>(y * panel.Stride),
                  atlas.Pix.data() + static_cast<size_t>(y * atlas.Stride) +
                      left,
                  rowBytes);
    }
  }
  return panels;
}

captionTable buildCaptionTable(std::span<const uint8_t> png1x,
                               std::span<const uint8_t> png2x) {
  captionTable table;
  const std::span<const uint8_t> atlases[captionScales] = {png1x, png2x};
  for (int scale = 0; scale < captionScales; ++scale) {
    const int64_t factor = scale + 1;
    const RGBAImage atlas =
        decodeCaptionAtlas(atlases[scale],
                           factor * captionWidth * captionEditions,
                           factor * captionHeight);
    table[scale] = cutCaptionPanels(atlas);
  }
  return table;
}

const captionTable& captionLoader::Get() {
  std::call_once(once_, [this] {
    try {
      table_.emplace(build_());
    } catch (...) {
      failure_ = std::current_exception();
    }
  });
  if (failure_) std::rethrow_exception(failure_);
  return *table_;
}

const captionTable& editorCaptions() {
  static captionLoader loader(buildEmbeddedCaptions);
  return loader.Get();
}

}  // namespace velmor::plugins::ambivox
