// The native window against a real X server: a private Xvfb per suite, the
// test's own connection playing the host with a mapped top-level parent, and
// the child's pixels read back from the server.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "velmor/pkg/ui/native/testutil/xvfb.h"
#include "velmor/pkg/ui/native/window.h"

namespace velmor::ui::native {
namespace {

using testutil::HostConn;
using testutil::HostVisual;
using testutil::ScopedDisplay;
using testutil::Xvfb;

using testutil::ExpectWindowShows;
using testutil::RootVisualOf;
using testutil::TestPicture;
using Session = testutil::XvfbSession;

// Builds the options that most tests here share; the direct-mode test starts from them and
// switches X11Passive off.
Options Passive(int32_t w, int32_t h) {
  Options o;
  o.Size = Size{w, h};
  o.Title = "Ambivox Editor";
  o.X11Passive = true;
  return o;
}

// Nothing of a window stays behind in this process: no descriptor, no thread.
using Baseline = testutil::ResourceBaseline;

// ---------------------------------------------------------------------------
// A 24-bit TrueColor server.

class XvfbWindow : public testing::Test {
 protected:
  // One server serves the whole suite, because starting one per test would be slow. The raw static
  // pointer owns the session until TearDownTestSuite() deletes it.
  static void SetUpTestSuite() { session_ = Session::Start("1024x768x24").release(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    // Skipping in SetUp() keeps the test body from running, so host() is not dereferenced when
    // there is no server. The session object itself must exist even then, as it carries the
    // reason.
    if (!session_->host) GTEST_SKIP() << "no X server for this test: " << session_->why;
  }
  HostConn& host() { return *session_->host; }

  // Derived fixtures share this one pointer. That works because googletest tears a suite down
  // before it sets up the next, and each suite's setup stores its own session here.
  static Session* session_;
};
Session* XvfbWindow::session_ = nullptr;

// Checks what a host can see of a passive child from outside: inherited visual and depth,
// requested size, title and embedding properties, and the change from unmapped to viewable with
// the first Present.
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
  // A passive window is created with an event mask of 0, so no client may have selected events on
  // it.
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
  // The value arrives as raw bytes, so the two 32-bit words are copied out instead of being read
  // through a cast pointer.
  std::memcpy(words, info->value.data(), 8);
  EXPECT_EQ(words[0], 0u);  // version
  EXPECT_EQ(words[1], 1u);  // mapped
  for (const char* atom : {"_XEMBED", "CLIPBOARD", "UTF8_STRING", "VELMOR_NATIVE_PASTE"}) {
    EXPECT_NE(host().Atom(atom, true), 0u) << atom;
  }

  const RGBAImage picture = TestPicture(374, 79, 1);
  ASSERT_TRUE((*w)->Present(picture).has_value());
  EXPECT_EQ(host().Attributes(child)->mapState, XCB_MAP_STATE_VIEWABLE);
  EXPECT_TRUE((*w)->Alive());

  (*w)->Close();
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
  host().Destroy(parent);
}

// One case of window size against picture size; where they differ, presenting has to scale.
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
  // The window width doubles as the last argument of TestPicture, so it differs between the cases.
  const RGBAImage picture = TestPicture(c.sw, c.sh, static_cast<uint32_t>(c.w));
  ASSERT_TRUE((*w)->Present(picture).has_value());
  const uint32_t child = host().Children(parent).at(0);
  // The window keeps the size asked for in the options, whatever the size of the picture.
  EXPECT_EQ(host().Geometry(child)->width, c.w);
  EXPECT_EQ(host().Geometry(child)->height, c.h);
  ExpectWindowShows(host(), child, RootVisualOf(host()), c.w, c.h, picture);
  (*w)->Close();
  host().Destroy(parent);
}

// Window sizes are multiples of 374x79 with halves rounded up: one and a half times gives 561 x
// 118.5, so 561x119, half gives 187 x 39.5, so 187x40, and 1.25 times gives 467.5 x 98.75, so
// 468x99. Both shrinking and enlarging are covered.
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
  ASSERT_TRUE((*w)->Present(TestPicture(374, 79, 7)).has_value());
  const uint32_t child = host().Children(parent).at(0);

  ASSERT_TRUE((*w)->Resize(Size{561, 119}).has_value());
  // Resize() has only recorded the new size, so the server still reports the old width. The change
  // reaches it during the next Present, after the new background is in place.
  EXPECT_EQ(host().Geometry(child)->width, 374);
  const RGBAImage big = TestPicture(748, 158, 8);
  ASSERT_TRUE((*w)->Present(big).has_value());
  EXPECT_EQ(host().Geometry(child)->width, 561);
  EXPECT_EQ(host().Geometry(child)->height, 119);
  ExpectWindowShows(host(), child, RootVisualOf(host()), 561, 119, big);
  (*w)->Close();
  host().Destroy(parent);
}

// The parent's depth differs from the usual 24 here, so the child must take both its visual and
// its depth from the parent and not from the root window.
TEST_F(XvfbWindow, ArgbParentGivesA32DeepChildWithOpaquePixels) {
  auto argb = host().FindVisual(32, XCB_VISUAL_CLASS_TRUE_COLOR);
  if (!argb) GTEST_SKIP() << "this server offers no 32-deep TrueColor visual";
  const uint32_t parent = host().TopLevelOn(*argb, 800, 600);
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  const RGBAImage picture = TestPicture(374, 79, 3);
  ASSERT_TRUE((*w)->Present(picture).has_value());
  const uint32_t child = host().Children(parent).at(0);
  EXPECT_EQ(host().Geometry(child)->depth, 32);
  // The pixels are decoded with the parent's own visual, because the root visual describes a
  // different depth.
  ExpectWindowShows(host(), child, *argb, 374, 79, picture);
  (*w)->Close();
  host().Destroy(parent);
}

TEST_F(XvfbWindow, DestroyedParentIsGoneAndLeavesNothingOpen) {
  const uint32_t parent = host().TopLevel(800, 600);
  host().Destroy(parent);
  // The baseline is taken after the host's own work and right before Open, so any difference found
  // later comes from the window under test.
  const Baseline base;
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_FALSE(w.has_value());
  // Open reaches the server and fails on its first query about the parent, which is reported as
  // ErrParentGone and not as a raw protocol error.
  EXPECT_TRUE(w.error().Is(ErrParentGone));
  EXPECT_EQ(w.error().Message(), "native: parent window is gone");
  base.Expect();
}

// The parent exists and answers both queries, so it is the class test that refuses it. The
// connection and the drain task are already running by then, and the baseline shows that they end.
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
    // The parent id is made up. It only has to be non-zero to pass the argument check, because
    // dialling fails before the id is used.
    auto w = Open(kX11EmbedWindowID, 0x200, Passive(374, 79));
    ASSERT_FALSE(w.has_value());
    EXPECT_TRUE(
        w.error().Message().starts_with("x11: cannot open display \"no-such-display-name\""))
        << w.error().Message();
  }
  // The comparison sits outside the block so that the failed result and the display override have
  // both been destroyed first.
  base.Expect();
}

// Destroying a window destroys its children on the server as well, so the child disappears without
// any call from this side.
TEST_F(XvfbWindow, HostDestroyingTheParentEndsTheWindow) {
  const uint32_t parent = host().TopLevel(800, 600);
  const Baseline base;
  auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  const RGBAImage picture = TestPicture(374, 79, 5);
  ASSERT_TRUE((*w)->Present(picture).has_value());
  EXPECT_TRUE((*w)->Alive());

  host().Destroy(parent);
  EXPECT_FALSE((*w)->Alive());
  // A present that reaches the backend fails at CreatePixmap, since the child no longer exists as
  // a drawable, and childError() turns that into ErrParentGone. The resize that follows must give
  // the same answer.
  base::Status st = (*w)->Present(picture);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrParentGone));
  st = (*w)->Resize(Size{561, 119});
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrParentGone));
  (*w)->Close();
  (*w)->Close();
  // The window object is still in scope here, so the resources must have been released by Close()
  // and not by a destructor. Calling Close() twice must not disturb that.
  base.Expect();
}

TEST_F(XvfbWindow, CloseLeavesNothingOpen) {
  const uint32_t parent = host().TopLevel(800, 600);
  const Baseline base;
  {
    auto w = Open(kX11EmbedWindowID, parent, Passive(374, 79));
    ASSERT_TRUE(w.has_value()) << w.error().Message();
    ASSERT_TRUE((*w)->Present(TestPicture(374, 79, 9)).has_value());
    EXPECT_GT(testutil::Threads(), base.threads);  // the drain task runs
    (*w)->Close();
    base.Expect();
    EXPECT_FALSE((*w)->Alive());
    // After the owner's own Close() the error is ErrClosed, which callers can tell apart from
    // ErrParentGone for a window lost to the host.
    EXPECT_TRUE((*w)->Present(TestPicture(374, 79, 9)).error().Is(ErrClosed));
  }
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
  host().Destroy(parent);
}

// A direct window is mapped while it is being opened, so it is viewable before the first picture,
// and its pixels go straight into the window without a background pixmap.
TEST_F(XvfbWindow, DirectWindowDrawsIntoItself) {
  const uint32_t parent = host().TopLevel(800, 600);
  Options o = Passive(374, 79);
  o.X11Passive = false;
  auto w = Open(kX11EmbedWindowID, parent, o);
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  const uint32_t child = host().Children(parent).at(0);
  host().Sync();
  EXPECT_EQ(host().Attributes(child)->mapState, XCB_MAP_STATE_VIEWABLE);
  const RGBAImage picture = TestPicture(374, 79, 11);
  ASSERT_TRUE((*w)->Present(picture).has_value());
  EXPECT_TRUE((*w)->Alive());  // a round trip: every upload has been done
  ExpectWindowShows(host(), child, RootVisualOf(host()), 374, 79, picture);
  (*w)->Close();
  host().Destroy(parent);
}

// ---------------------------------------------------------------------------
// A 16-bit TrueColor server (5-6-5).

class Xvfb16Window : public XvfbWindow {
 protected:
  // This hides the base fixture's function of the same name, so the suite gets a 16-bit server
  // while keeping the inherited SetUp() and host().
  static void SetUpTestSuite() { session_ = Session::Start("1024x768x16").release(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
};

TEST_F(Xvfb16Window, PixelsReadBackEqualThePictureAtSixteenBits) {
  const HostVisual visual = RootVisualOf(host());
  // The test means nothing at another depth, so it stops if the server did not start with the
  // requested one.
  ASSERT_EQ(visual.depth, 16);
  // Two-byte pixels make row padding matter: 374 pixels take 748 bytes, already a multiple of
  // four, while 561 pixels take 1122 and need two more under a 32-bit scanline pad.
  for (const Scale& c : {Scale{"natural", 374, 79, 374, 79}, Scale{"double", 748, 158, 748, 158},
                         Scale{"one_and_a_half", 561, 119, 748, 158}}) {
    SCOPED_TRACE(c.name);
    const uint32_t parent = host().TopLevel(800, 600);
    auto w = Open(kX11EmbedWindowID, parent, Passive(c.w, c.h));
    ASSERT_TRUE(w.has_value()) << w.error().Message();
    const RGBAImage picture = TestPicture(c.sw, c.sh, 21);
    ASSERT_TRUE((*w)->Present(picture).has_value());
    ExpectWindowShows(host(), host().Children(parent).at(0), visual, c.w, c.h, picture);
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

// PseudoColor pixels are indexes into a colormap. The parent's visual is found and then refused
// for its class, so the message differs from the one for a visual that is not listed.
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
  const RGBAImage picture = TestPicture(374, 79, 13);
  // No round calls Close(); leaving the loop body destroys the window, so this exercises cleanup
  // by destructor. The ten even rounds present first and then leave a resize pending that no
  // picture ever applies.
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
