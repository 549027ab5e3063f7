// File: velmor-plugins/internal/fixedpanel/fixedpanel.h
//
// The fixed-size panel editor: a static picture in an X11 child window inside
// the host's window. The logical size is that of the natural-size picture;
// the host may scale it by a content scale factor from 0.5 to 8, and the
// editor then shows the picture at the scaled size, taken from the natural
// raster or from the twice-size one (for every width above the natural
// width) and scaled to the window by nearest neighbour.
//
//   auto editor = fixedpanel::New(context, "Ambivox Editor", caption1x, caption2x);
//   editor->SetScaleFactor(1.5f);                     // asks the host for 561 x 119
//   editor->Attach(native::kX11EmbedWindowID, parent);
//
// Each attachment opens a window of its own, on its own X server connection
// in passive mode (a background task drains the connection until the window
// is closed). The editor reads no input, starts no timer, edits no parameter
// and marks nothing dirty; of its context it uses only the resize request.
//
// Threads: every method runs on the host's user-interface thread, one call at
// a time, without locks. The only re-entrance is the host resizing or
// removing the editor from inside the resize request that Attach or
// SetScaleFactor makes; the editor accounts for both. Allocation: opening,
// drawing and error messages allocate.
#ifndef VELMOR_PLUGINS_INTERNAL_FIXEDPANEL_FIXEDPANEL_H_
#define VELMOR_PLUGINS_INTERNAL_FIXEDPANEL_FIXEDPANEL_H_

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "velmor/pkg/plugin/editor.h"
#include "velmor/pkg/ui/native/image.h"
#include "velmor/pkg/ui/native/window.h"

namespace velmor::plugins::fixedpanel {

// windowOpener: how an editor opens its window; native::Open unless a test
// puts its own in between.
using windowOpener = std::function<std::expected<std::unique_ptr<ui::native::Window>, base::Error>(
    ui::native::Platform, uintptr_t, ui::native::Options)>;

// x11Editor: the panel editor. Its sizes:
//   natural  the logical size, the bounds of the natural-size raster;
//   size     the size the window has (or will be opened with);
//   target   the size the editor wants: natural times the scale factor.
// Messages name the editor (`name`); an underlying error stays attached as
// the cause of the editor's error.
class x11Editor final : public plugin::EditorView, public plugin::ScalableEditor {
 public:
  // The rasters are borrowed, read-only, and must outlive the editor (the
  // plug-in's caption table lives until the module is unloaded).
  x11Editor(plugin::EditorContext context, std::string name, const ui::native::RGBAImage& natural1x,
            const ui::native::RGBAImage& twice2x, windowOpener open = ui::native::Open);
  ~x11Editor() override;
  x11Editor(const x11Editor&) = delete;
  x11Editor& operator=(const x11Editor&) = delete;

  // Attach(platform, parent): opens the window under the host's window
  // `parent` at `size`, shows the picture, then asks the host for `target`
  // when that differs. Fails with "invalid %s X11 attachment" for another
  // platform, a parent of 0 or a window already open; "could not open %s X11
  // editor: %w"; "could not draw %s X11 editor: %w" (the window is removed
  // again); "%s X11 editor removed during attachment"; "%s X11 parent
  // destroyed during attachment" (the window is removed). A refused resize
  // request is not an error: the target falls back to `size`.
  base::Status Attach(plugin::EditorPlatform platform, uintptr_t parent) override;

  // InitialSize(): the target.
  plugin::EditorSize InitialSize() override;

  // Remove(): closes the window (and its connection), if one is open.
  void Remove() override;

  // Resize(size): accepts only the target ("%s has a fixed logical editor
  // size" otherwise). With a window it resizes and redraws it: "could not
  // resize the %s X11 editor: %w"; "could not draw the %s X11 editor: %w"
  // (the window goes back to the old size). On success `size` becomes the
  // given size; on failure nothing changes.
  base::Status Resize(plugin::EditorSize size) override;

  // SupportsPlatform(platform): true exactly for "X11EmbedWindowID".
  bool SupportsPlatform(plugin::EditorPlatform platform) override;

  // SetScaleFactor(factor): the target becomes natural times the factor, each
  // dimension rounded half away from zero. "invalid %s editor scale" unless
  // 0.5 <= factor <= 8 (NaN included). With a window open and a target other
  // than `size` the host is asked for it; when it refuses, the old target is
  // restored (unless the host changed things meanwhile) and the host's error
  // is returned unchanged. The window is redrawn when the host then resizes.
  base::Status SetScaleFactor(float factor) override;

 private:
  // present(s): shows the raster for the size s (the twice-size raster when
  // s is wider than natural) scaled to the window. ErrClosed without a
  // window.
  base::Status present(plugin::EditorSize s);

  plugin::EditorContext context;
  std::string name;
  std::array<const ui::native::RGBAImage*, 2> rasters;  // 1x, 2x
  plugin::EditorSize natural;
  std::unique_ptr<ui::native::Window> window;
  plugin::EditorSize size;
  plugin::EditorSize target;
  // Raised by every successful open and every removal of an open window:
  // compared around a resize request to see whether a removal happened.
  uint64_t attachment = 0;
  windowOpener openWindow;
};

// New(context, name, natural1x, twice2x): a detached panel editor whose
// natural, current and target sizes are the bounds of `natural1x`. The
// rasters are borrowed (see x11Editor). Cannot fail.
std::unique_ptr<x11Editor> New(plugin::EditorContext context, std::string name,
                               const ui::native::RGBAImage& natural1x,
                               const ui::native::RGBAImage& twice2x);

}  // namespace velmor::plugins::fixedpanel

#endif  // VELMOR_PLUGINS_INTERNAL_FIXEDPANEL_FIXEDPANEL_H_
