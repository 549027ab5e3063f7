// File: velmor/pkg/ui/native/x11.h
//
// The X11 side of the native window, private to this package: the display
// (one connection per window, the parent's visual and pixel layout, the
// request-size limit, the interned atoms and, in direct mode, the keyboard
// map), the child window with its frame buffer, opening, presentation,
// resizing, liveness and closing. `openWith` is `Open` over a chosen
// connection (the tests pass a fake).
#ifndef VELMOR_PKG_UI_NATIVE_X11_H_
#define VELMOR_PKG_UI_NATIVE_X11_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "base/error.h"
#include "velmor/pkg/ui/native/image.h"
#include "velmor/pkg/ui/native/internal/pixfmt/pixfmt.h"
#include "velmor/pkg/ui/native/window.h"
#include "velmor/pkg/ui/native/x11conn.h"

namespace velmor::ui::native {

// Predefined atoms and request values of the core protocol.
inline constexpr uint32_t kAtomString = 31;
inline constexpr uint32_t kAtomWMName = 39;
inline constexpr uint32_t kCreateWindowMask = 0x80A;  // BackPixel, BorderPixel, EventMask
inline constexpr uint32_t kEventMaskDirectInput = 0x22A07F;
inline constexpr uint32_t kEventMaskDirect = 0x22A00C;
inline constexpr uint32_t kGCGraphicsExposures = 0x10000;
inline constexpr uint32_t kCWBackPixmap = 1;
inline constexpr uint16_t kConfigWidthHeight = 12;
inline constexpr int32_t kMaxDimension = 65535;

// Keysyms that the modifier scan looks for.
inline constexpr uint32_t kKeysymCapsLock = 0xFFE5;
inline constexpr uint32_t kKeysymShiftLock = 0xFFE6;
inline constexpr uint32_t kKeysymNumLock = 0xFF7F;
inline constexpr uint32_t kKeysymModeSwitch = 0xFF7E;

struct x11Keymap {
  int64_t minKeycode = 0;
  int64_t perCode = 0;  // keysyms per keycode
  std::vector<uint32_t> syms;
  uint16_t numLock = 0;
  uint16_t modeSwitch = 0;
  bool lockIsCaps = false;
  bool lockIsShift = false;
};

struct x11Atoms {
  uint32_t embed = 0;
  uint32_t embedInfo = 0;
  uint32_t clipboard = 0;
  uint32_t utf8 = 0;
  uint32_t paste = 0;
  uint32_t wmName = 0;
};

// x11Display: owns the connection and, in passive mode, the drain task that
// reads and drops everything the server sends.
struct x11Display {
  explicit x11Display(std::unique_ptr<X11Conn> c) : conn(std::move(c)) {}
  ~x11Display() { closeConn(); }
  x11Display(const x11Display&) = delete;
  x11Display& operator=(const x11Display&) = delete;

  // startDrain(): starts the drain task on the connection.
  void startDrain();
  // closeConn(): shuts the connection's traffic down, waits for the drain task
  // to end and only then disconnects. Harmless to repeat.
  void closeConn();

  std::unique_ptr<X11Conn> conn;
  std::thread drain;
  X11Screen screen;
  pixfmt::Visual visual;
  uint8_t depth = 0;
  int64_t maxRows = 0;  // largest image payload of one request, bytes
  x11Keymap keymap;
  x11Atoms atoms;
};

// findVisual(d, screen, setup, visualId, depth): the pixel layout of the
// parent's visual under the parent's depth, and the pixmap format of that
// depth (the last listed wins).
base::Status findVisual(x11Display& d, const X11Screen& screen, const X11Setup& setup,
                        uint32_t visualId, uint8_t depth);

// internAtoms(d): interns the five atoms (all requests first, then the
// replies); a failed reply leaves its atom 0.
void internAtoms(x11Display& d);

// loadKeymap(d): the keyboard and modifier maps (direct mode).
base::Status loadKeymap(x11Display& d);

// setModifiers(keymap, mapping): the lock, Num_Lock and Mode_switch masks.
void setModifiers(x11Keymap& keymap, const X11ModifierMapping& mapping);

// x11Window: the child window.
class x11Window final : public backend {
 public:
  x11Window(std::unique_ptr<x11Display> display, uint32_t windowId, uint8_t inputMask,
            bool passiveMode)
      : d(std::move(display)), id(windowId), input(inputMask), passive(passiveMode) {}

  bool alive() override;
  void close() override;
  base::Status present(const RGBAImage& image, Rectangle changed) override;
  base::Status resize(Size size) override;

  // put(drawable, y0, y1): uploads frame rows y0 to y1 - 1 in strips that fit
  // one request.
  base::Status put(uint32_t drawable, int64_t y0, int64_t y1);
  // presentBackground(): shows the whole frame as the window's background.
  base::Status presentBackground();
  // childError(err): a Window or Drawable error marks the window dead and
  // becomes ErrParentGone; others are returned unchanged.
  base::Error childError(base::Error err);
  // setProperty: ChangeProperty (Replace) on the window.
  base::Status setProperty(uint32_t property, uint32_t type, uint8_t format, uint32_t count,
                           std::span<const uint8_t> data);
  // makeGC(): the window's graphics context, without graphics exposures.
  base::Status makeGC();

  std::unique_ptr<x11Display> d;
  uint32_t id = 0;
  uint32_t gc = 0;
  int64_t width = 0;
  int64_t height = 0;
  uint8_t input = 0;
  bool dead = false;
  bool passive = false;
  std::vector<uint8_t> frame;
  bool frameOK = false;
};

// openBackend(dial, platform, parent, options): the connection and the child
// window; on failure the connection is closed again.
std::expected<std::unique_ptr<x11Window>, base::Error> openBackend(const X11Dialer& dial,
                                                                   Platform platform,
                                                                   uint32_t parent,
                                                                   const Options& options);

// openWith(dial, platform, parent, options): Open over the given dialer.
std::expected<std::unique_ptr<Window>, base::Error> openWith(const X11Dialer& dial,
                                                             Platform platform, uintptr_t parent,
                                                             Options options);

}  // namespace velmor::ui::native

#endif  // VELMOR_PKG_UI_NATIVE_X11_H_
