// File: velmor/pkg/ui/native/x11conn.h
//
// The native window's view of one X server connection: the parsed set-up data
// and the core-protocol requests that the window sends, one method each, named
// as the protocol names them. Requests without a reply return a `Cookie`; sent
// `kChecked`, their result is later fetched (once) with `Check`, sent
// `kUnchecked` their errors go to the event stream. Requests with a reply wait
// for it and return it or the request's error.
//
// `DialX11` opens a real connection (libxcb) from the process environment; the
// tests substitute a recording fake. Server errors become `RequestError`s,
// which carry `ErrX11Window` or `ErrX11Drawable` for those two error codes;
// a connection that has failed gives base::ErrEOF.
//
// Threads: one caller at a time, except that `WaitForEvent` may block on one
// other thread meanwhile; `Shutdown` wakes it for good. The connection is
// closed by the destructor, which must not run before that thread has
// returned from `WaitForEvent`.
#ifndef VELMOR_PKG_UI_NATIVE_X11CONN_H_
#define VELMOR_PKG_UI_NATIVE_X11CONN_H_

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace velmor::ui::native {

// Server error codes and values of the core protocol used by the window.
inline constexpr uint8_t kX11ErrorWindow = 3;
inline constexpr uint8_t kX11ErrorDrawable = 9;
inline constexpr uint16_t kX11ClassInputOutput = 1;
inline constexpr uint16_t kX11ClassInputOnly = 2;
inline constexpr uint8_t kX11VisualTrueColor = 4;
inline constexpr uint8_t kX11ImageFormatZPixmap = 2;
inline constexpr uint8_t kX11PropModeReplace = 0;
inline constexpr uint8_t kX11ByteOrderMSBFirst = 1;

inline constexpr base::Sentinel ErrX11Window{"x11: Window error"};
inline constexpr base::Sentinel ErrX11Drawable{"x11: Drawable error"};

// RequestError(code, major, minor, resource): the error that the server
// reported for one request.
base::Error RequestError(uint8_t code, uint8_t major, uint16_t minor, uint32_t resource);

// Set-up data of a connection.
struct X11VisualType {
  uint32_t id = 0;
  uint8_t visualClass = 0;
  uint32_t red = 0, green = 0, blue = 0;
};
struct X11Depth {
  uint8_t depth = 0;
  std::vector<X11VisualType> visuals;
};
struct X11Screen {
  uint32_t root = 0;
  std::vector<X11Depth> depths;
};
struct X11PixmapFormat {
  uint8_t depth = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t scanlinePad = 0;
};
struct X11Setup {
  uint8_t imageByteOrder = 0;         // 0 LSBFirst, 1 MSBFirst
  uint16_t maximumRequestLength = 0;  // in 4-byte units
  uint8_t minKeycode = 0, maxKeycode = 0;
  std::vector<X11PixmapFormat> pixmapFormats;
  std::vector<X11Screen> screens;
};

// Replies.
struct X11WindowAttributes {
  uint16_t windowClass = 0;
  uint32_t visual = 0;
  uint8_t mapState = 0;
  uint32_t allEventMasks = 0;
};
struct X11Geometry {
  uint32_t root = 0;
  uint8_t depth = 0;
  int16_t x = 0, y = 0;
  uint16_t width = 0, height = 0;
};
struct X11KeyboardMapping {
  uint8_t keysymsPerKeycode = 0;
  std::vector<uint32_t> keysyms;
};
struct X11ModifierMapping {
  uint8_t keycodesPerModifier = 0;
  std::vector<uint8_t> keycodes;  // eight rows of keycodesPerModifier
};

enum class Send : uint8_t { kUnchecked, kChecked };

// Cookie: the handle of a request sent without a reply.
struct Cookie {
  uint32_t sequence = 0;
};

class X11Conn {
 public:
  virtual ~X11Conn() = default;

  virtual const X11Setup& Setup() const = 0;

  // GenerateId(): a new resource id; ErrEOF once the connection has failed.
  virtual std::expected<uint32_t, base::Error> GenerateId() = 0;

  virtual std::expected<X11WindowAttributes, base::Error> GetWindowAttributes(uint32_t window) = 0;
  virtual std::expected<X11Geometry, base::Error> GetGeometry(uint32_t drawable) = 0;
  virtual Cookie CreateWindow(Send send, uint8_t depth, uint32_t id, uint32_t parent, int16_t x,
                              int16_t y, uint16_t width, uint16_t height, uint16_t borderWidth,
                              uint16_t windowClass, uint32_t visual, uint32_t valueMask,
                              std::span<const uint32_t> values) = 0;
  virtual Cookie ChangeProperty(Send send, uint8_t mode, uint32_t window, uint32_t property,
                                uint32_t type, uint8_t format, uint32_t count,
                                std::span<const uint8_t> data) = 0;
  // InternAtom sends the request; InternAtomReply waits for its answer.
  virtual Cookie InternAtom(bool onlyIfExists, std::string_view name) = 0;
  virtual std::expected<uint32_t, base::Error> InternAtomReply(Cookie cookie) = 0;
  virtual Cookie CreateGC(Send send, uint32_t gc, uint32_t drawable, uint32_t valueMask,
                          std::span<const uint32_t> values) = 0;
  virtual Cookie CreatePixmap(Send send, uint8_t depth, uint32_t pixmap, uint32_t drawable,
                              uint16_t width, uint16_t height) = 0;
  virtual Cookie PutImage(Send send, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width,
                          uint16_t height, int16_t dstX, int16_t dstY, uint8_t leftPad,
                          uint8_t depth, std::span<const uint8_t> data) = 0;
  virtual Cookie ChangeWindowAttributes(Send send, uint32_t window, uint32_t valueMask,
                                        std::span<const uint32_t> values) = 0;
  virtual Cookie ConfigureWindow(Send send, uint32_t window, uint16_t valueMask,
                                 std::span<const uint32_t> values) = 0;
  virtual Cookie MapWindow(Send send, uint32_t window) = 0;
  virtual Cookie ClearArea(Send send, bool exposures, uint32_t window, int16_t x, int16_t y,
                           uint16_t width, uint16_t height) = 0;
  virtual Cookie FreePixmap(Send send, uint32_t pixmap) = 0;
  virtual Cookie DestroyWindow(Send send, uint32_t window) = 0;
  // GetInputFocus(): one round trip; the reply is dropped.
  virtual base::Status GetInputFocus() = 0;
  virtual std::expected<X11KeyboardMapping, base::Error> GetKeyboardMapping(uint8_t firstKeycode,
                                                                            uint8_t count) = 0;
  virtual std::expected<X11ModifierMapping, base::Error> GetModifierMapping() = 0;

  // Check(cookie): waits for the result of a request sent kChecked.
  virtual base::Status Check(Cookie cookie) = 0;

  // WaitForEvent(): blocks until an event or an unchecked error arrives and
  // drops it; false once the connection has ended (nothing more will come).
  virtual bool WaitForEvent() = 0;

  // Shutdown(): ends the connection's traffic, so that a blocked WaitForEvent
  // returns false; later requests fail. Harmless to repeat.
  virtual void Shutdown() = 0;
};

// X11Dialer: opens a connection.
using X11Dialer = std::function<std::expected<std::unique_ptr<X11Conn>, base::Error>()>;

// DialX11(): a connection to the display that the environment names (DISPLAY
// and the X authority data), through libxcb.
std::expected<std::unique_ptr<X11Conn>, base::Error> DialX11();

}  // namespace velmor::ui::native

#endif  // VELMOR_PKG_UI_NATIVE_X11CONN_H_
