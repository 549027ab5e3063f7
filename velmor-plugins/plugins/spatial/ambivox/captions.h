// File: velmor-plugins/plugins/spatial/ambivox/captions.h
//
// The caption images of the editions' editors. Two PNG atlases are embedded in
// the module at build time (assets/captions-1x.png, 1496 x 79 pixels, and
// assets/captions-2x.png, 2992 x 158, rendered by assets/render-captions.sh).
// Each holds four panels of equal width side by side, left to right for
// editions 0 to 3. `editorCaptions` decodes both atlases and cuts them into
// eight RGBA panels the first time it is called; the table then lives, never
// written again, until the module is unloaded.
//
// Wrong atlas data (an undecodable PNG, an atlas of other dimensions) is a
// fatal programming error, thrown as base::Fault, not an error value.
//
// Thread-safety: every function may be called from any thread; the first call
// of `editorCaptions` runs the build once while concurrent callers wait.
// Allocation: decoding and cutting allocate; a call of `editorCaptions` after
// the first allocates nothing. Not for the audio thread.
#ifndef VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_CAPTIONS_H_
#define VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_CAPTIONS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>

#include "velmor/pkg/ui/native/image.h"

namespace velmor::plugins::ambivox {

// Natural size of one caption panel in pixels; the second scale is twice it.
inline constexpr int64_t captionWidth = 374;
inline constexpr int64_t captionHeight = 79;
inline constexpr int captionScales = 2;    // 0: natural size, 1: twice
inline constexpr int captionEditions = 4;  // panels per atlas

// captionPanels: the four panels of one scale, indexed by edition.
using captionPanels = std::array<ui::native::RGBAImage, captionEditions>;

// captionTable: the eight panels, indexed [scale][edition]. Every panel has
// its origin at (0, 0) and measures 374 x 79 (scale 0) or 748 x 158 (scale 1).
using captionTable = std::array<captionPanels, captionScales>;

// The embedded atlases: the bytes of assets/captions-1x.png and
// assets/captions-2x.png (defined by a source generated at build time).
extern const unsigned char captionAtlas1x[];
extern const std::size_t captionAtlas1xSize;
extern const unsigned char captionAtlas2x[];
extern const std::size_t captionAtlas2xSize;

// editorCaptions(): the caption table of the embedded atlases, built on the
// first call (`buildCaptionTable`) under a run-once guard and shared by every
// caller; the same object on every call. If the first build failed, that call
// and every later call throw the same base::Fault.
const captionTable& editorCaptions();

// decodeCaptionAtlas(png, width, height): decodes a PNG atlas into an RGBA
// image with bounds (0, 0)-(width, height) and rows of exactly 4 x width
// bytes. Any PNG colour type is converted; opaque images get alpha 255.
// Faults: the decoder's message when the bytes are not a valid PNG, and
// "invalid Ambivox caption atlas dimensions" when the image is not exactly
// width x height pixels (checked from the header, before any pixel is
// decoded).
ui::native::RGBAImage decodeCaptionAtlas(std::span<const uint8_t> png,
                                         int64_t width, int64_t height);

// cutCaptionPanels(atlas): the four panels of an atlas, each a new image of a
// quarter of the atlas's width (rounded down) and its full height with origin
// (0, 0), holding a copy of the atlas region whose left edge is at edition x
// panel width (pixels replaced, nothing blended). A Fault "index out of range"
// when the atlas's pixel bytes do not cover its bounds and stride.
captionPanels cutCaptionPanels(const ui::native::RGBAImage& atlas);

// buildCaptionTable(png1x, png2x): decodes the 1x atlas (1496 x 79) and then
// the 2x atlas (2992 x 158), and cuts each into its panels. Faults: those of
// `decodeCaptionAtlas`.
captionTable buildCaptionTable(std::span<const uint8_t> png1x,
                               std::span<const uint8_t> png2x);

// captionLoader: builds a caption table at most once. `Get` runs the build on
// its first call (concurrent callers wait for it) and then answers the stored
// table. A build that throws is not retried: its exception is kept, and that
// call and every later one rethrow it. `editorCaptions` holds one loader over
// the embedded atlases.
class captionLoader {
 public:
  using Build = captionTable (*)();

  explicit captionLoader(Build build) : build_(build) {}
  captionLoader(const captionLoader&) = delete;
  captionLoader& operator=(const captionLoader&) = delete;

  // Get(): the table, built on the first call; throws the build's exception.
  const captionTable& Get();

 private:
  Build build_;
  std::once_flag once_;
  std::optional<captionTable> table_;
  std::exception_ptr failure_;
};

}  // namespace velmor::plugins::ambivox

#endif  // VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_CAPTIONS_H_
