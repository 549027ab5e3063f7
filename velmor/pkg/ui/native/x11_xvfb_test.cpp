// The native window against a real X server: a private Xvfb per suite, the
// test's own connection playing the host with a mapped top-level parent, and
// the child's pixels read back from the server.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "velmor/pkg/ui/native/testutil/xvfb.h"
#include "velmor/pkg/ui/native/window.h"

namespace velmor::ui::native {
namespace {

using testutil::HostConn;
using testutil::HostVisual;
using testutil::ScopedDisplay;
using testutil::Xvfb;

// A server of one screen configuration, the DISPLAY that names it, and the
// host's connection. One per suite.
struct Session {
  std::unique_ptr<Xvfb> server;
  std::unique_ptr<ScopedDisplay> env;
  std::unique_ptr<HostConn> host;
  std::string why;  // why there is none

  static std::unique_ptr<Session> Start(const std::string& screen) {
    auto s = std::make_unique<Session>();
    auto server = Xvfb::Start(screen);
    if (!server) {
      s->why = server.error();
      return s;
    }
    s->server = std::move(*server);
    s->env = std::make_unique<ScopedDisplay>(s->server->Display());
    auto host = HostConn::Connect(s->server->Display());
    if (!host) {
      s->why = host.error();
      return s;
    }
    s->host = std::move(*host);
    return s;
  }
};

// Deterministic, irregular picture (the alpha bytes vary too and are ignored).
RGBAImage Picture(int64_t w, int64_t h, uint32_t seed) {
  RGBAImage img = NewRGBA(Rectangle{0, 0, w, h});
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& b : img.Pix) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return img;
}

// One colour field of a visual, decoded from a pixel value read back from the
// server, compared with the 8-bit component it should show.
uint32_t Field(uint32_t pixel, uint32_t mask) { return (pixel & mask) >> std::countr_zero(mask); }
uint32_t Expected(uint32_t mask, uint8_t value) {
  const double max = std::ldexp(1.0, std::popcount(mask)) - 1.0;
  return static_cast<uint32_t>(std::lround(max * value / 255.0));
}

struct ServerLayout {
  uint8_t bitsPerPixel = 0;
  uint8_t scanlinePad = 0;
  bool msbFirst = false;
};

ServerLayout LayoutOf(HostConn& host, uint8_t depth) {
  ServerLayout l;
  const xcb_setup_t* s = host.Setup();
  const xcb_format_t* f = xcb_setup_pixmap_formats(s);
  for (int i = 0; i < xcb_setup_pixmap_formats_length(s); ++i) {
    if (f[i].depth == depth) {
      l.bitsPerPixel = f[i].bits_per_pixel;
      l.scanlinePad = f[i].scanline_pad;
    }
  }
  l.msbFirst = s->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  return l;
}

// ExpectShows: the child's pixels equal the picture scaled by nearest
// neighbour to w x h, in the colour depth of the visual.
void ExpectShows(HostConn& host, uint32_t child, const HostVisual& visual, int64_t w, int64_t h,
                 const RGBAImage& picture) {
  auto image = host.Image(child, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->depth, visual.depth);
  const ServerLayout l = LayoutOf(host, visual.depth);
  const int64_t bytes = l.bitsPerPixel / 8;
  const int64_t stride =
      (w * l.bitsPerPixel + l.scanlinePad - 1) / l.scanlinePad * l.scanlinePad / 8;
  ASSERT_EQ(static_cast<int64_t>(image->data.size()), stride * h);
  const int64_t sw = picture.Bounds.Width();
  const int64_t sh = picture.Bounds.Height();
  const uint32_t alpha = visual.depth == 32 ? ~(visual.red | visual.green | visual.blue) : 0;
  int64_t wrong = 0;
  for (int64_t y = 0; y < h; ++y) {
    const auto sy = static_cast<int64_t>(std::floor(static_cast<double>(y) * sh / h));
    for (int64_t x = 0; x < w; ++x) {
      const auto sx = static_cast<int64_t>(std::floor(static_cast<double>(x) * sw / w));
      const uint8_t* p = picture.Pix.data() + sy * picture.Stride + 4 * sx;
      const uint8_t* q = image->data.data() + y * stride + x * bytes;
      uint32_t pixel = 0;
      for (int64_t i = 0; i < bytes; ++i) {
        const int64_t shift = l.msbFirst ? 8 * (bytes - 1 - i) : 8 * i;
        pixel |= uint32_t{q[i]} << shift;
      }
      const bool ok = Field(pixel, visual.red) == Expected(visual.red, p[0]) &&
                      Field(pixel, visual.green) == Expected(visual.green, p[1]) &&
                      Field(pixel, visual.blue) == Expected(visual.blue, p[2]) &&
                      (pixel & alpha) == alpha;
      if (!ok && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is 0x" << std::hex << pixel
                      << " for source " << std::dec << sx << "," << sy;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

HostVisual RootVisualOf(HostConn& host) {
  for (uint8_t depth : {uint8_t{24}, uint8_t{16}, uint8_t{32}, uint8_t{8}}) {
    for (uint8_t cls = 0; cls < 6; ++cls) {
      auto v = host.FindVisual(depth, cls);
      if (v && v->id == host.RootVisual()) return *v;
    }
  }
  return HostVisual{};
}

Options Passive(int32_t w, int32_t h) {
  Options o;
  o.Size = Size{w, h};
  o.Title = "Ambivox Editor";
  o.X11Passive = true;
  return o;
}

// Nothing of a window stays behind in this process: no descriptor, no thread.
// A sanitizer runtime may start a helper thread of its own at the first thread
// creation; one short-lived thread before counting lets it settle first.
int SettledThreadCount() {
  std::thread([] {}).join();
  return testutil::Threads();
}

struct Baseline {
  int fds = testutil::OpenDescriptors();
  int threads = SettledThreadCount();
  void Expect() const {
    EXPECT_EQ(testutil::OpenDescriptors(), fds) << "a descriptor was left open";
    EXPECT_EQ(testutil::Threads(), threads) << "a thread was left running";
  }
};

// ---------------------------------------------------------------------------
// A 24-bit TrueColor server.

class XvfbWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = Session::Start("1024x768x24").release(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    if (!session_->host) GTEST_SKIP() << "no X server for this test: " << session_->why;
  }
  HostConn& host() { return *session_->host; }

  static Session* session_;
};
Session* XvfbWindow::session_ = nullptr;

TEST_F(XvfbWindow, ChildHasItsPropertiesAndIsUnmappedUntilTheFirstPicture) {
  const uint32_t parent = host().TopLevel(800, 600);
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_TRUE(w.has_value()) << w.error().Message();

  const std::vector<uint32_t> children = host().Children(parent);
  ASSERT_EQ(children.size(), 1u);
  const uint32_t child = children[0];
  auto attrs = host().Attributes(child);
  ASSERT_TRUE(attrs.has_value());
  EXPECT_EQ(attrs->windowClass, XCB_WINDOW_CLASS_INPUT_OUTPUT);
  EXPECT_EQ(attrs->mapState, XCB_MAP_STATE_UNMAPPED);
  EXPECT_EQ(attrs->visual, host().Attributes(parent)->visual);
  EXPECT_EQ(attrs->allEventMasks, 0u);
  auto geom = host().Geometry(child);
  ASSERT_TRUE(geom.has_value());
  EXPECT_EQ(geom->depth, host().Geometry(parent)->depth);
  EXPECT_EQ(geom->width, 374);
  EXPECT_EQ(geom->height, 79);

  auto name = host().Property(child, XCB_ATOM_WM_NAME);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->type, XCB_ATOM_STRING);
  EXPECT_EQ(name->format, 8);
  EXPECT_EQ(std::string(name->value.begin(), name->value.end()), "Ambivox Editor");

  const uint32_t embedInfo = host().Atom("_XEMBED_INFO", true);
  ASSERT_NE(embedInfo, 0u);
  auto info = host().Property(child, embedInfo);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->type, embedInfo);
  EXPECT_EQ(info->format, 32);
  ASSERT_EQ(info->value.size(), 8u);
  uint32_t words[2];
  std::memcpy(words, info->value.data(), 8);
  EXPECT_EQ(words[0], 0u);  // version
  EXPECT_EQ(words[1], 1u);  // mapped
  for (const char* atom : {"_XEMBED", "CLIPBOARD", "UTF8_STRING", "VELMOR_NATIVE_PASTE"}) {
    EXPECT_NE(host().Atom(atom, true), 0u) << atom;
  }

  const RGBAImage picture = Picture(374, 79, 1);
  ASSERT_TRUE((*w)->Present(picture).has_value());
  EXPECT_EQ(host().Attributes(child)->mapState, XCB_MAP_STATE_VIEWABLE);
  EXPECT_TRUE((*w)->Alive());

  (*w)->Close();
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
  host().Destroy(parent);
}

struct Scale {
  std::string name;
  int32_t w, h;    // window
  int64_t sw, sh;  // picture
};

void PrintTo(const Scale& c, std::ostream* os) { *os << c.name; }

class XvfbWindowScale : public XvfbWindow, public testing::WithParamInterface<Scale> {};

TEST_P(XvfbWindowScale, PixelsReadBackEqualThePicture) {
  const Scale& c = GetParam();
  const uint32_t parent = host().TopLevel(800, 600);
  auto w = Open(kX11EmbedWindowID, parent, Passive(c.w, c.h));
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  const RGBAImage picture = Picture(c.sw, c.sh, static_cast<uint32_t>(c.w));
  ASSERT_TRUE((*w)->Present(picture).has_value());
  const uint32_t child = host().Children(parent).at(0);
  EXPECT_EQ(host().Geometry(child)->width, c.w);
  EXPECT_EQ(host().Geometry(child)->height, c.h);
  ExpectShows(host(), child, RootVisualOf(host()), c.w, c.h, picture);
  (*w)->Close();
  host().Destroy(parent);
}

INSTANTIATE_TEST_SUITE_P(Sizes, XvfbWindowScale,
                         testing::Values(Scale{"natural", 374, 79, 374, 79},
                                         Scale{"double", 748, 158, 748, 158},
                                         Scale{"one_and_a_half", 561, 119, 748, 158},
                                         Scale{"half", 187, 40, 374, 79},
                                         Scale{"enlarged_natural", 468, 99, 374, 79}),
                         [](const testing::TestParamInfo<Scale>& info) { return info.param.name; });

TEST_F(XvfbWindow, ResizeTakesEffectWithTheNextPicture) {
  const uint32_t parent = host().TopLevel(800, 600);
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  ASSERT_TRUE((*w)->Present(Picture(374, 79, 7)).has_value());
  const uint32_t child = host().Children(parent).at(0);

  ASSERT_TRUE((*w)->Resize(Size{561, 119}).has_value());
  EXPECT_EQ(host().Geometry(child)->width, 374);
  const RGBAImage big = Picture(748, 158, 8);
  ASSERT_TRUE((*w)->Present(big).has_value());
  EXPECT_EQ(host().Geometry(child)->width, 561);
  EXPECT_EQ(host().Geometry(child)->height, 119);
  ExpectShows(host(), child, RootVisualOf(host()), 561, 119, big);
  (*w)->Close();
  host().Destroy(parent);
}

TEST_F(XvfbWindow, ArgbParentGivesA32DeepChildWithOpaquePixels) {
  auto argb = host().FindVisual(32, XCB_VISUAL_CLASS_TRUE_COLOR);
  if (!argb) GTEST_SKIP() << "this server offers no 32-deep TrueColor visual";
  const uint32_t parent = host().TopLevelOn(*argb, 800, 600);
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  const RGBAImage picture = Picture(374, 79, 3);
  ASSERT_TRUE((*w)->Present(picture).has_value());
  const uint32_t child = host().Children(parent).at(0);
  EXPECT_EQ(host().Geometry(child)->depth, 32);
  ExpectShows(host(), child, *argb, 374, 79, picture);
  (*w)->Close();
  host().Destroy(parent);
}

TEST_F(XvfbWindow, DestroyedParentIsGoneAndLeavesNothingOpen) {
  const uint32_t parent = host().TopLevel(800, 600);
  host().Destroy(parent);
  const Baseline base;
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_FALSE(w.has_value());
  EXPECT_TRUE(w.error().Is(ErrParentGone));
  EXPECT_EQ(w.error().Message(), "native: parent window is gone");
  base.Expect();
}

TEST_F(XvfbWindow, InputOnlyParentIsRefusedAndLeavesNothingOpen) {
  const uint32_t parent = host().InputOnly(800, 600);
  const Baseline base;
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().Message(), "native: X11 parent is not an InputOutput window");
  base.Expect();
  host().Destroy(parent);
}

TEST_F(XvfbWindow, NoServerGivesTheClientsError) {
  const Baseline base;
  {
    ScopedDisplay nowhere("no-such-display-name");
    auto w = Open(kX11EmbedWindowID, 0x200, Passive(374, 79));
    ASSERT_FALSE(w.has_value());
    EXPECT_TRUE(
        w.error().Message().starts_with("x11: cannot open display \"no-such-display-name\""))
        << w.error().Message();
  }
  base.Expect();
}

TEST_F(XvfbWindow, HostDestroyingTheParentEndsTheWindow) {
  const uint32_t parent = host().TopLevel(800, 600);
  const Baseline base;
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  const RGBAImage picture = Picture(374, 79, 5);
  ASSERT_TRUE((*w)->Present(picture).has_value());
  EXPECT_TRUE((*w)->Alive());

  host().Destroy(parent);
  EXPECT_FALSE((*w)->Alive());
  base::Status st = (*w)->Present(picture);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrParentGone));
  st = (*w)->Resize(Size{561, 119});
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrParentGone));
  (*w)->Close();
  (*w)->Close();
  base.Expect();
}

TEST_F(XvfbWindow, CloseLeavesNothingOpen) {
  const uint32_t parent = host().TopLevel(800, 600);
  const Baseline base;
  {
    auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
    ASSERT_TRUE(w.has_value()) << w.error().Message();
    ASSERT_TRUE((*w)->Present(Picture(374, 79, 9)).has_value());
    EXPECT_GT(testutil::Threads(), base.threads);  // the drain task runs
    (*w)->Close();
    base.Expect();
    EXPECT_FALSE((*w)->Alive());
    EXPECT_TRUE((*w)->Present(Picture(374, 79, 9)).error().Is(ErrClosed));
  }
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
  host().Destroy(parent);
}

TEST_F(XvfbWindow, DirectWindowDrawsIntoItself) {
  const uint32_t parent = host().TopLevel(800, 600);
  Options o = Passive(374, 79);
  o.X11Passive = false;
  auto w = Open(kX11EmbedWindowID, parent, o);
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  const uint32_t child = host().Children(parent).at(0);
  host().Sync();
  EXPECT_EQ(host().Attributes(child)->mapState, XCB_MAP_STATE_VIEWABLE);
  const RGBAImage picture = Picture(374, 79, 11);
  ASSERT_TRUE((*w)->Present(picture).has_value());
  EXPECT_TRUE((*w)->Alive());  // a round trip: every upload has been done
  ExpectShows(host(), child, RootVisualOf(host()), 374, 79, picture);
  (*w)->Close();
  host().Destroy(parent);
}

// ---------------------------------------------------------------------------
// A 16-bit TrueColor server (5-6-5).

class Xvfb16Window : public XvfbWindow {
 protected:
  static void SetUpTestSuite() { session_ = Session::Start("1024x768x16").release(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
};

TEST_F(Xvfb16Window, PixelsReadBackEqualThePictureAtSixteenBits) {
  const HostVisual visual = RootVisualOf(host());
  ASSERT_EQ(visual.depth, 16);
  for (const Scale& c : {Scale{"natural", 374, 79, 374, 79}, Scale{"double", 748, 158, 748, 158},
                         Scale{"one_and_a_half", 561, 119, 748, 158}}) {
    SCOPED_TRACE(c.name);
    const uint32_t parent = host().TopLevel(800, 600);
    auto w = Open(kX11EmbedWindowID, parent, Passive(c.w, c.h));
    ASSERT_TRUE(w.has_value()) << w.error().Message();
    const RGBAImage picture = Picture(c.sw, c.sh, 21);
    ASSERT_TRUE((*w)->Present(picture).has_value());
    ExpectShows(host(), host().Children(parent).at(0), visual, c.w, c.h, picture);
    (*w)->Close();
    host().Destroy(parent);
  }
}

// ---------------------------------------------------------------------------
// An 8-bit PseudoColor server.

class XvfbPseudoColor : public XvfbWindow {
 protected:
  static void SetUpTestSuite() { session_ = Session::Start("800x600x8").release(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
};

TEST_F(XvfbPseudoColor, ParentVisualIsNotTrueColor) {
  const uint32_t parent = host().TopLevel(400, 300);
  const Baseline base;
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().Message(), "native: X11 visual is not TrueColor");
  base.Expect();
  host().Destroy(parent);
}

// ---------------------------------------------------------------------------
// The drain task against the real client.

class XvfbDrainConcurrent : public XvfbWindow {};

TEST_F(XvfbDrainConcurrent, OpenPresentCloseCyclesLeaveNothingBehind) {
  const uint32_t parent = host().TopLevel(800, 600);
  const Baseline base;
  const RGBAImage picture = Picture(374, 79, 13);
  for (int i = 0; i < 20; ++i) {
    auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
    ASSERT_TRUE(w.has_value()) << w.error().Message();
    if (i % 2 == 0) {
      ASSERT_TRUE((*w)->Present(picture).has_value());
      ASSERT_TRUE((*w)->Resize(Size{748, 158}).has_value());
      EXPECT_TRUE((*w)->Alive());
    }
    // Odd rounds close right away, while the task may still be starting.
  }
  base.Expect();
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
  host().Destroy(parent);
}

}  // namespace
}  // namespace velmor::ui::native
