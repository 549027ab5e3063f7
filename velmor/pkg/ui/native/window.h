// File: velmor/pkg/ui/native/window.h
//
// The editor's native window: a child window inside the window that the host
// hands to the plug-in view (platform "X11EmbedWindowID"), on an X server
// connection of its own opened from the process environment (DISPLAY and the
// X authority data). The host's own connection is never used.
//
//   auto w = native::Open(native::kX11EmbedWindowID, parent,
//                         {.Size = {374, 79}, .Title = "Editor", .X11Passive = true});
//   if (w) (*w)->Present(picture);   // shows the picture, scaled to the window
//
// Passive mode (the editor's): the window selects no events, waits for the
// result of every request that can fail, reports a vanished host window as
// ErrParentGone, stays unmapped until its first picture is in place, and has a
// background task that reads and drops whatever the server sends. A picture is
// shown as the window's background pixmap, so the server redraws it by itself.
// Direct mode draws straight into the window and selects input events.
//
// Threads: every operation runs on the caller's thread (the host's UI thread),
// one at a time, without locks, and blocks while it waits for the server.
// Nothing is shared between windows.
#ifndef VELMOR_PKG_UI_NATIVE_WINDOW_H_
#define VELMOR_PKG_UI_NATIVE_WINDOW_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "velmor/pkg/ui/native/image.h"

namespace velmor::ui::native {

// Platform: the kind of parent handle; only kX11EmbedWindowID is supported.
using Platform = std::string_view;
inline constexpr Platform kX11EmbedWindowID = "X11EmbedWindowID";

inline constexpr base::Sentinel ErrUnsupported{"native: unsupported"};
inline constexpr base::Sentinel ErrParentGone{"native: parent window is gone"};
inline constexpr base::Sentinel ErrClosed{"native: window closed"};

// Size: pixels. A window's dimensions are 1 to 65535 (the protocol's range).
struct Size {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// EventHandler: kept with the window for its owner; no event is delivered to
// it.
class EventHandler {
 public:
  virtual ~EventHandler() = default;
};

// Options of Open.
struct Options {
  native::Size Size;  // initial size; both dimensions positive
  std::string Title;  // the window's name property, when not empty
  uint8_t Input = 0;  // input classes of a direct window; 0 for none
  std::shared_ptr<EventHandler> Handler;
  bool X11Passive = false;  // passive mode (above)
};

// backend: the platform side of a window (the X11 one only).
class backend {
 public:
  virtual ~backend() = default;
  virtual bool alive() = 0;
  virtual void close() = 0;
  virtual base::Status present(const RGBAImage& image, Rectangle changed) = 0;
  virtual base::Status resize(Size size) = 0;
};

// Window: an open child window. Destroying it closes it.
class Window {
 public:
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Resize(size): ErrClosed when closed; "native: invalid size" unless both
  // dimensions are 1 to 65535. The window takes the size on the server at once
  // in direct mode, at the next Present in passive mode.
  base::Status Resize(Size size);

  // Present(image): ErrClosed when closed; else shows the whole image scaled to
  // the window's size (nearest neighbour).
  base::Status Present(const RGBAImage& image);

  // Alive(): false when closed or when the server no longer knows the window
  // (one round trip).
  bool Alive();

  // Close(): destroys the child window and closes the connection, ending the
  // background task. A second call does nothing.
  void Close();

  const std::shared_ptr<EventHandler>& Handler() const { return handler_; }

 private:
  friend struct windowAccess;
  explicit Window(std::shared_ptr<EventHandler> handler) : handler_(std::move(handler)) {}

  std::unique_ptr<backend> backend_;
  std::shared_ptr<EventHandler> handler_;
  bool closed_ = false;
};

// Open(platform, parent, options): a child window of `parent` (an X11 window
// id; only its low 32 bits are used). "native: invalid parent or size" when
// parent is 0 or a dimension is outside 1 to 65535, before anything is opened;
// ErrUnsupported for another platform; ErrParentGone when the parent cannot
// be queried or the child cannot be created under it; further errors as their
// texts say. After a failure nothing stays open.
std::expected<std::unique_ptr<Window>, base::Error> Open(Platform platform, uintptr_t parent,
                                                         Options options);

}  // namespace velmor::ui::native

#endif  // VELMOR_PKG_UI_NATIVE_WINDOW_H_
