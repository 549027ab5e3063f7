// File: velmor/pkg/ui/native/testutil/xvfb.h
//
// Test support for code that talks to a real X server: a private Xvfb on a
// free display number, and the test's own connection that plays the host
// (top-level parent windows, queries, pixel read-back).
//
//   auto server = Xvfb::Start("1024x768x24");        // skip when !server
//   ScopedDisplay env(server.value()->Display());    // DISPLAY for the code
//   auto host = HostConn::Connect((*server)->Display());
//   uint32_t parent = (*host)->TopLevel(800, 600);
//
// Every wait has a time limit; the server is killed with the object and dies
// with the test process.
#ifndef VELMOR_PKG_UI_NATIVE_TESTUTIL_XVFB_H_
#define VELMOR_PKG_UI_NATIVE_TESTUTIL_XVFB_H_

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmor/pkg/ui/native/image.h"

namespace velmor::ui::native::testutil {

// XvfbPath(): the Xvfb program (/usr/bin/Xvfb or the first on PATH), or empty.
std::string XvfbPath();

class Xvfb {
 public:
  // Start(screen): a server with screen 0 as given ("WxHxD"), ready to accept
  // connections, or the reason why not.
  static std::expected<std::unique_ptr<Xvfb>, std::string> Start(const std::string& screen);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& Display() const { return display_; }

 private:
  Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

// ScopedDisplay: sets DISPLAY for its lifetime and restores it afterwards.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& display);
  ~ScopedDisplay();
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;

 private:
  std::optional<std::string> old_;
};

struct HostAttributes {
  uint16_t windowClass = 0;
  uint8_t mapState = 0;  // 0 unmapped, 1 unviewable, 2 viewable
  uint32_t visual = 0;
  uint32_t allEventMasks = 0;
};

struct HostGeometry {
  uint32_t root = 0;
  uint8_t depth = 0;
  uint16_t width = 0, height = 0;
};

struct HostProperty {
  uint32_t type = 0;
  uint8_t format = 0;
  std::vector<uint8_t> value;
};

struct HostImage {
  uint8_t depth = 0;
  std::vector<uint8_t> data;  // ZPixmap rows as the server sends them
};

// HostVisual: a visual of the screen with the depth it is listed under.
struct HostVisual {
  uint32_t id = 0;
  uint8_t depth = 0;
  uint8_t visualClass = 0;
  uint32_t red = 0, green = 0, blue = 0;
};

// HostConn: the test's connection to the server, acting as the host.
class HostConn {
 public:
  static std::expected<std::unique_ptr<HostConn>, std::string> Connect(const std::string& display);
  ~HostConn();
  HostConn(const HostConn&) = delete;
  HostConn& operator=(const HostConn&) = delete;

  xcb_connection_t* conn() { return c_; }
  const xcb_setup_t* Setup() const { return xcb_get_setup(c_); }
  uint32_t Root() const { return screen_->root; }
  uint32_t RootVisual() const { return screen_->root_visual; }
  uint8_t RootDepth() const { return screen_->root_depth; }

  // FindVisual(depth, visualClass): the first visual of that depth and class.
  std::optional<HostVisual> FindVisual(uint8_t depth, uint8_t visualClass) const;
  // PixmapBitsPerPixel(depth): of the server's pixmap format for the depth.
  uint8_t PixmapBitsPerPixel(uint8_t depth) const;

  // TopLevel(w, h): a mapped InputOutput window on the root visual.
  uint32_t TopLevel(uint16_t w, uint16_t h);
  // TopLevelOn(visual, w, h): a mapped InputOutput window on another visual
  // (with its own colormap).
  uint32_t TopLevelOn(const HostVisual& visual, uint16_t w, uint16_t h);
  // InputOnly(w, h): a mapped InputOnly window.
  uint32_t InputOnly(uint16_t w, uint16_t h);
  // Destroy(window): destroys the window, waiting until the server has done so.
  void Destroy(uint32_t window);

  std::vector<uint32_t> Children(uint32_t window);
  std::optional<HostAttributes> Attributes(uint32_t window);
  std::optional<HostGeometry> Geometry(uint32_t window);
  std::optional<HostProperty> Property(uint32_t window, uint32_t property);
  uint32_t Atom(const std::string& name, bool onlyIfExists = false);
  // Image(window, w, h): the window's pixels in ZPixmap format, all planes.
  std::optional<HostImage> Image(uint32_t window, uint16_t w, uint16_t h);
  // Sync(): one round trip, so that everything sent before has been done.
  void Sync();

 private:
  explicit HostConn(xcb_connection_t* c);
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
};

// XvfbSession: a server of one screen configuration, the DISPLAY that names
// it, and the host's connection; `why` says why there is none (the caller
// skips then). One per suite.
struct XvfbSession {
  std::unique_ptr<Xvfb> server;
  std::unique_ptr<ScopedDisplay> env;
  std::unique_ptr<HostConn> host;
  std::string why;

  static std::unique_ptr<XvfbSession> Start(const std::string& screen);
};

// TestPicture(w, h, seed): a deterministic, irregular picture, different for
// every seed, so that a wrong raster or a wrong scaling shows (the alpha bytes
// vary too).
RGBAImage TestPicture(int64_t w, int64_t h, uint32_t seed);

// RootVisualOf(host): the visual of the root window (id 0 when unknown).
HostVisual RootVisualOf(HostConn& host);

// WindowMismatches(host, window, visual, w, h, picture, onMismatch): how
// many of the window's w x h pixels, read back from the server, differ from
// the picture scaled by nearest neighbour to that size (source pixel
// floor(x sw / w), floor(y sh / h)) in the colour depth of the visual (at
// depth 32 the alpha bits must be opaque); -1 when the window cannot be read
// at that size and depth. onMismatch, when given, sees every differing pixel
// (its position and the pixel value read back).
int64_t WindowMismatches(HostConn& host, uint32_t window, const HostVisual& visual, int64_t w,
                         int64_t h, const RGBAImage& picture,
                         const std::function<void(int64_t x, int64_t y, uint32_t pixel)>&
                             onMismatch = {});

// ExpectWindowShows(host, window, visual, w, h, picture): WindowMismatches is
// 0; the first differing pixels are reported through gtest.
void ExpectWindowShows(HostConn& host, uint32_t window, const HostVisual& visual, int64_t w,
                       int64_t h, const RGBAImage& picture);

// OpenDescriptors(), Threads(): the number of open file descriptors and of
// threads of this process, to prove that nothing was left behind.
int OpenDescriptors();
int Threads();

// ResourceBaseline: this process's descriptors and threads when it was made;
// Expect() reports through gtest when either count has changed since. (A
// sanitizer runtime may start a helper thread at the first thread creation:
// the constructor lets it start before counting.)
struct ResourceBaseline {
  ResourceBaseline();
  void Expect() const;

  int fds = 0;
  int threads = 0;
};

}  // namespace velmor::ui::native::testutil

#endif  // VELMOR_PKG_UI_NATIVE_TESTUTIL_XVFB_H_
