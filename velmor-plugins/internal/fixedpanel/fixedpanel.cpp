#include "velmor-plugins/internal/fixedpanel/fixedpanel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "base/format.h"

namespace velmor::plugins::fixedpanel {
namespace {

namespace native = ui::native;
using plugin::EditorSize;

// dimension(extent): a raster extent as an editor dimension. Extents beyond
// the 32-bit range cannot be real images; they are pinned to the range rather
// than wrapped.
int32_t dimension(int64_t extent) {
  return static_cast<int32_t>(std::clamp<int64_t>(extent, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// scaled(extent, factor): extent x factor in double precision, rounded half
// away from zero; none when the result does not fit 32 bits.
std::optional<int32_t> scaled(int32_t extent, float factor) {
  const double v = std::round(static_cast<double>(extent) * static_cast<double>(factor));
  if (!(v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        v <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    return std::nullopt;
  }
  return static_cast<int32_t>(v);
}

native::Size windowSize(EditorSize s) { return native::Size{s.Width, s.Height}; }

}  // namespace

x11Editor::x11Editor(plugin::EditorContext context, std::string name,
                     const native::RGBAImage& natural1x, const native::RGBAImage& twice2x,
                     windowOpener open)
    : context(std::move(context)),
      name(std::move(name)),
      rasters{&natural1x, &twice2x},
      natural{dimension(natural1x.Bounds.Width()), dimension(natural1x.Bounds.Height())},
      size(natural),
      target(natural),
      openWindow(std::move(open)) {}

// A window still open when the editor goes is closed with it (the Window's
// own destructor), so no connection or drain task outlives the editor.
x11Editor::~x11Editor() = default;

base::Status x11Editor::present(EditorSize s) {
  if (!window) return base::Unexpected(native::ErrClosed);
  // Only the width decides: every picture wider than the natural one comes
  // from the twice-size raster.
  const native::RGBAImage& raster = natural.Width < s.Width ? *rasters[1] : *rasters[0];
  return window->Present(raster);
}

base::Status x11Editor::Attach(plugin::EditorPlatform platform, uintptr_t parent) {
  if (platform != native::kX11EmbedWindowID || parent == 0 || window) {
    return base::Unexpected(base::Errorf("invalid %s X11 attachment", name));
  }

  native::Options options;
  options.Size = windowSize(size);
  options.Title = name;
  options.X11Passive = true;
  auto opened = openWindow(native::kX11EmbedWindowID, parent, std::move(options));
  if (!opened) {
    return base::Unexpected(base::Errorf("could not open %s X11 editor: %w", name, opened.error()));
  }
  window = std::move(*opened);
  const uint64_t a = ++attachment;

  if (base::Status st = present(size); !st) {
    Remove();
    return base::Unexpected(base::Errorf("could not draw %s X11 editor: %w", name, st.error()));
  }

  if (target != size) {
    // The host may answer by resizing (or removing) the editor before the
    // request returns.
    const EditorSize requested = target;
    base::Status st = context.RequestResize(requested);
    if (!st && attachment == a && target == requested) target = size;
  }

  if (attachment != a) {
    return base::Unexpected(base::Errorf("%s X11 editor removed during attachment", name));
  }
  if (!window || !window->Alive()) {
    Remove();
    return base::Unexpected(base::Errorf("%s X11 parent destroyed during attachment", name));
  }
  return base::OkStatus();
}

EditorSize x11Editor::InitialSize() { return target; }

void x11Editor::Remove() {
  if (!window) return;
  std::unique_ptr<native::Window> w = std::move(window);
  ++attachment;
  w->Close();
}

base::Status x11Editor::Resize(EditorSize s) {
  if (s != target) {
    return base::Unexpected(base::Errorf("%s has a fixed logical editor size", name));
  }
  if (window) {
    if (base::Status st = window->Resize(windowSize(s)); !st) {
      return base::Unexpected(
          base::Errorf("could not resize the %s X11 editor: %w", name, st.error()));
    }
    if (base::Status st = present(s); !st) {
      (void)window->Resize(windowSize(size));
      return base::Unexpected(
          base::Errorf("could not draw the %s X11 editor: %w", name, st.error()));
    }
  }
  size = s;
  return base::OkStatus();
}

bool x11Editor::SupportsPlatform(plugin::EditorPlatform platform) {
  return platform == native::kX11EmbedWindowID;
}

base::Status x11Editor::SetScaleFactor(float factor) {
  // Written so that a NaN factor fails too.
  if (!(factor >= 0.5f && factor <= 8.0f)) {
    return base::Unexpected(base::Errorf("invalid %s editor scale", name));
  }
  const std::optional<int32_t> width = scaled(natural.Width, factor);
  const std::optional<int32_t> height = scaled(natural.Height, factor);
  if (!width || !height) {
    return base::Unexpected(base::Errorf("invalid %s editor scale", name));
  }

  const EditorSize old = target;
  const uint64_t a = attachment;
  const EditorSize wanted{*width, *height};
  target = wanted;
  if (window && target != size) {
    base::Status st = context.RequestResize(wanted);
    if (!st) {
      if (attachment == a && target == wanted) target = old;
      return st;
    }
  }
  return base::OkStatus();
}

std::unique_ptr<x11Editor> New(plugin::EditorContext context, std::string name,
                               const native::RGBAImage& natural1x,
                               const native::RGBAImage& twice2x) {
  return std::make_unique<x11Editor>(std::move(context), std::move(name), natural1x, twice2x);
}

}  // namespace velmor::plugins::fixedpanel
