// The panel editor against a real X server: a private Xvfb per suite, the
// test's own connection playing the host (a mapped top-level parent window and
// the host's answers to resize requests), and the child's pixels read back
// from the server compared with the rasters scaled by nearest neighbour.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/format.h"
#include "velmor-plugins/internal/fixedpanel/fixedpanel.h"
#include "velmor-plugins/plugins/spatial/ambivox/captions.h"
#include "velmor/pkg/ui/native/testutil/xvfb.h"
#include "velmor/pkg/ui/native/window.h"

namespace velmor::plugins::fixedpanel {
namespace {

namespace native = ui::native;
using native::testutil::HostConn;
using native::testutil::HostVisual;
using native::testutil::ScopedDisplay;
using native::testutil::Xvfb;
using plugin::EditorContext;
using plugin::EditorSize;

constexpr EditorSize kNatural{374, 79};
// Large enough for the child at eight times the natural size.
constexpr uint16_t kParentWidth = 3000;
constexpr uint16_t kParentHeight = 700;

using Session = native::testutil::XvfbSession;
using native::testutil::RootVisualOf;

// An irregular picture, different for every seed, so that a wrong raster or
// a wrong scaling shows.
native::RGBAImage Picture(int64_t w, int64_t h, uint32_t seed) {
  return native::testutil::TestPicture(w, h, seed);
}

// ExpectShows: the window's pixels, read back from the server, equal the
// picture scaled by nearest neighbour to w x h in the root visual's depth.
void ExpectShows(HostConn& host, uint32_t window, int64_t w, int64_t h,
                 const native::RGBAImage& picture) {
  const HostVisual visual = RootVisualOf(host);
  ASSERT_NE(visual.id, 0u);
  native::testutil::ExpectWindowShows(host, window, visual, w, h, picture);
}

// Nothing of a window stays behind in this process: no descriptor, no thread.
using Baseline = native::testutil::ResourceBaseline;

// Host: the host's answers to the editor's resize requests. By default it
// accepts and resizes the view at once, as hosts do (the bridge passes the
// new size on to the editor's Resize before the request returns).
struct Host {
  std::vector<EditorSize> requests;
  std::function<base::Status(EditorSize)> answer;
  x11Editor* editor = nullptr;

  EditorContext Context() {
    return EditorContext(
        plugin::EditorParameters{},
        [this](EditorSize s) -> base::Status {
          requests.push_back(s);
          if (answer) return answer(s);
          return editor->Resize(s);
        },
        nullptr, nullptr);
  }
};

class XvfbPanel : public testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = Session::Start("3072x768x24").release(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    if (!session_->host) GTEST_SKIP() << "no X server for this test: " << session_->why;
    parent = host().TopLevel(kParentWidth, kParentHeight);
  }
  void TearDown() override {
    if (editor) editor->Remove();
    editor.reset();
    if (parent != 0 && host().Attributes(parent)) host().Destroy(parent);
  }

  HostConn& host() { return *session_->host; }

  // Make(r1, r2, open): the editor under test, driven by `hostSide`.
  void Make(const native::RGBAImage& r1, const native::RGBAImage& r2,
            windowOpener open = native::Open) {
    editor = std::make_unique<x11Editor>(hostSide.Context(), "Ambivox Editor", r1, r2,
                                         std::move(open));
    hostSide.editor = editor.get();
  }

  base::Status Attach() { return editor->Attach("X11EmbedWindowID", parent); }

  // Child(): the editor's window, the parent's only child.
  uint32_t Child() {
    const std::vector<uint32_t> children = host().Children(parent);
    EXPECT_EQ(children.size(), 1u);
    return children.empty() ? 0 : children[0];
  }

  void ExpectSize(uint32_t child, EditorSize s) {
    auto g = host().Geometry(child);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->width, s.Width);
    EXPECT_EQ(g->height, s.Height);
  }

  static Session* session_;
  uint32_t parent = 0;
  Host hostSide;
  std::unique_ptr<x11Editor> editor;
};
Session* XvfbPanel::session_ = nullptr;

const native::RGBAImage& Synthetic1x() {
  static const native::RGBAImage img = Picture(374, 79, 1);
  return img;
}
const native::RGBAImage& Synthetic2x() {
  static const native::RGBAImage img = Picture(748, 158, 2);
  return img;
}

TEST_F(XvfbPanel, ChildHasItsPropertiesAndIsUnmappedUntilTheFirstPicture) {
  const ambivox::captionTable& captions = ambivox::editorCaptions();
  std::optional<native::testutil::HostAttributes> beforePicture;
  std::optional<native::Options> options;
  Make(captions[0][0], captions[1][0],
       [&](native::Platform p, uintptr_t handle, native::Options o) {
         options = o;
         auto w = native::Open(p, handle, std::move(o));
         const std::vector<uint32_t> children = host().Children(parent);
         if (w && children.size() == 1) beforePicture = host().Attributes(children[0]);
         return w;
       });
  ASSERT_TRUE(Attach().has_value());

  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->Size, (native::Size{374, 79}));
  EXPECT_EQ(options->Title, "Ambivox Editor");
  EXPECT_EQ(options->Input, 0);
  EXPECT_FALSE(options->Handler);
  EXPECT_TRUE(options->X11Passive);
  ASSERT_TRUE(beforePicture.has_value()) << "the window existed once opened";
  EXPECT_EQ(beforePicture->mapState, XCB_MAP_STATE_UNMAPPED);

  const uint32_t child = Child();
  auto attrs = host().Attributes(child);
  ASSERT_TRUE(attrs.has_value());
  EXPECT_EQ(attrs->mapState, XCB_MAP_STATE_VIEWABLE);
  EXPECT_EQ(attrs->windowClass, XCB_WINDOW_CLASS_INPUT_OUTPUT);
  EXPECT_EQ(attrs->allEventMasks, 0u) << "the editor selects no events";
  ExpectSize(child, kNatural);

  auto name = host().Property(child, XCB_ATOM_WM_NAME);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->type, XCB_ATOM_STRING);
  EXPECT_EQ(std::string(name->value.begin(), name->value.end()), "Ambivox Editor");
  const uint32_t embedInfo = host().Atom("_XEMBED_INFO", true);
  ASSERT_NE(embedInfo, 0u);
  auto info = host().Property(child, embedInfo);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->type, embedInfo);
  EXPECT_EQ(info->format, 32);
  ASSERT_EQ(info->value.size(), 8u);
  uint32_t words[2];
  std::memcpy(words, info->value.data(), sizeof words);
  EXPECT_EQ(words[0], 0u);  // XEmbed version
  EXPECT_EQ(words[1], 1u);  // mapped

  ExpectShows(host(), child, 374, 79, captions[0][0]);
  EXPECT_TRUE(hostSide.requests.empty());

  editor->Remove();
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
}

// Every edition's caption at scale 1 and 2, against the caption panels.
TEST_F(XvfbPanel, CaptionPanelsShowAtScaleOneAndTwo) {
  const ambivox::captionTable& captions = ambivox::editorCaptions();
  for (int edition = 0; edition < ambivox::captionEditions; ++edition) {
    SCOPED_TRACE(base::Format("edition %d", edition));
    hostSide.requests.clear();
    Make(captions[0][edition], captions[1][edition]);
    ASSERT_TRUE(Attach().has_value());
    const uint32_t child = Child();
    ExpectSize(child, kNatural);
    ExpectShows(host(), child, 374, 79, captions[0][edition]);

    // The host scales the view: the editor asks, the host resizes it.
    ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
    ASSERT_EQ(hostSide.requests.size(), 1u);
    EXPECT_EQ(hostSide.requests[0], (EditorSize{748, 158}));
    ExpectSize(child, EditorSize{748, 158});
    ExpectShows(host(), child, 748, 158, captions[1][edition]);

    // And back.
    ASSERT_TRUE(editor->SetScaleFactor(1.0f).has_value());
    ExpectSize(child, kNatural);
    ExpectShows(host(), child, 374, 79, captions[0][edition]);
    editor->Remove();
  }
}

struct ScaleCase {
  std::string name;
  float factor;
  EditorSize size;
  int raster;  // 0: 1x, 1: 2x
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class XvfbPanelScale : public XvfbPanel, public testing::WithParamInterface<ScaleCase> {};

// The scale is set before the host attaches the view: the window opens at the
// natural size with the 1x raster, the editor asks for the scaled size, and
// the host's resize shows the right raster at that size.
TEST_P(XvfbPanelScale, ScaledWindowShowsTheRightRaster) {
  const ScaleCase& c = GetParam();
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(editor->SetScaleFactor(c.factor).has_value());
  EXPECT_EQ(editor->InitialSize(), c.size);
  std::optional<uint32_t> shownFirst;
  hostSide.answer = [&](EditorSize s) {
    const uint32_t child = Child();
    auto g = host().Geometry(child);
    if (g && g->width == 374 && g->height == 79) shownFirst = child;
    return editor->Resize(s);
  };
  ASSERT_TRUE(Attach().has_value());
  if (c.size == kNatural) {
    EXPECT_TRUE(hostSide.requests.empty());
  } else {
    ASSERT_EQ(hostSide.requests.size(), 1u);
    EXPECT_EQ(hostSide.requests[0], c.size);
    EXPECT_TRUE(shownFirst.has_value()) << "opened at 374 x 79 before the request";
  }
  const uint32_t child = Child();
  ExpectSize(child, c.size);
  EXPECT_EQ(host().Attributes(child)->mapState, XCB_MAP_STATE_VIEWABLE);
  ExpectShows(host(), child, c.size.Width, c.size.Height,
              c.raster == 0 ? Synthetic1x() : Synthetic2x());
}

INSTANTIATE_TEST_SUITE_P(
    Factors, XvfbPanelScale,
    testing::Values(ScaleCase{"half", 0.5f, {187, 40}, 0},
                    ScaleCase{"three_quarters", 0.75f, {281, 59}, 0},
                    ScaleCase{"one", 1.0f, {374, 79}, 0},
                    ScaleCase{"one_and_a_quarter", 1.25f, {468, 99}, 1},
                    ScaleCase{"one_and_a_half", 1.5f, {561, 119}, 1},
                    ScaleCase{"two", 2.0f, {748, 158}, 1},
                    ScaleCase{"eight", 8.0f, {2992, 632}, 1}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST_F(XvfbPanel, RefusedRequestKeepsTheNaturalWindow) {
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(editor->SetScaleFactor(1.5f).has_value());
  hostSide.answer = [](EditorSize) -> base::Status {
    return base::Unexpected(base::Errorf("host resizeView returned %d", 1));
  };
  ASSERT_TRUE(Attach().has_value());
  EXPECT_EQ(editor->InitialSize(), kNatural);
  const uint32_t child = Child();
  ExpectSize(child, kNatural);
  ExpectShows(host(), child, 374, 79, Synthetic1x());
}

TEST_F(XvfbPanel, ResizeToAnythingButTheTargetLeavesTheWindow) {
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(Attach().has_value());
  const uint32_t child = Child();
  for (EditorSize s : {EditorSize{748, 158}, EditorSize{561, 119}, EditorSize{375, 79}}) {
    base::Status st = editor->Resize(s);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().Message(), "Ambivox Editor has a fixed logical editor size");
  }
  ExpectSize(child, kNatural);
  ExpectShows(host(), child, 374, 79, Synthetic1x());
}

TEST_F(XvfbPanel, SecondAttachIsRefusedAndReattachOpensAFreshWindow) {
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(Attach().has_value());
  ASSERT_NE(Child(), 0u);
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "invalid Ambivox Editor X11 attachment");
  EXPECT_EQ(host().Children(parent).size(), 1u);

  editor->Remove();
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
  ASSERT_TRUE(Attach().has_value());
  // A new window on a new connection (the server may hand the new client the
  // same resource ids, so the id proves nothing either way).
  const uint32_t second = Child();
  EXPECT_EQ(host().Attributes(second)->mapState, XCB_MAP_STATE_VIEWABLE);
  ExpectShows(host(), second, 374, 79, Synthetic1x());
}

TEST_F(XvfbPanel, FailedOpenLeavesNothingBehind) {
  Make(Synthetic1x(), Synthetic2x());
  host().Destroy(parent);
  const uint32_t gone = parent;
  parent = 0;
  const Baseline base;
  base::Status st = editor->Attach("X11EmbedWindowID", gone);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "could not open Ambivox Editor X11 editor: native: parent window is gone");
  EXPECT_TRUE(st.error().Is(native::ErrParentGone));
  base.Expect();
}

TEST_F(XvfbPanel, NoServerLeavesNothingBehind) {
  Make(Synthetic1x(), Synthetic2x());
  const Baseline base;
  {
    ScopedDisplay nowhere("no-such-display-name");
    base::Status st = Attach();
    ASSERT_FALSE(st.has_value());
    EXPECT_TRUE(st.error().Message().starts_with("could not open Ambivox Editor X11 editor: "))
        << st.error().Message();
    EXPECT_EQ(st.error().Wrapped().size(), 1u) << "the client's error is the cause";
  }
  base.Expect();
}

// The parent vanishes between opening and the first picture.
TEST_F(XvfbPanel, FirstPictureFailureRemovesTheWindow) {
  const Baseline base;
  Make(Synthetic1x(), Synthetic2x(), [&](native::Platform p, uintptr_t handle, native::Options o) {
    auto w = native::Open(p, handle, std::move(o));
    host().Destroy(parent);
    return w;
  });
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "could not draw Ambivox Editor X11 editor: native: parent window is gone");
  EXPECT_TRUE(st.error().Is(native::ErrParentGone));
  parent = 0;
  base.Expect();
}

TEST_F(XvfbPanel, ParentDestroyedDuringTheRequestRemovesTheWindow) {
  const Baseline base;
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  hostSide.answer = [&](EditorSize) {
    host().Destroy(parent);
    return base::OkStatus();
  };
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "Ambivox Editor X11 parent destroyed during attachment");
  parent = 0;
  base.Expect();
}

TEST_F(XvfbPanel, RemovalDuringTheRequestFailsTheAttachment) {
  const Baseline base;
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  hostSide.answer = [&](EditorSize) {
    editor->Remove();
    return base::OkStatus();
  };
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "Ambivox Editor X11 editor removed during attachment");
  base.Expect();
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
}

TEST_F(XvfbPanel, DestroyedParentFailsResizeAndRemoveStillCloses) {
  const Baseline base;
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(Attach().has_value());
  host().Destroy(parent);
  parent = 0;
  base::Status st = editor->Resize(kNatural);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "could not resize the Ambivox Editor X11 editor: native: parent window is gone");
  EXPECT_TRUE(st.error().Is(native::ErrParentGone));
  // A scale request reaches the host, whose resize then fails the same way.
  hostSide.answer = nullptr;
  st = editor->SetScaleFactor(2.0f);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(native::ErrParentGone));
  editor->Remove();
  base.Expect();
}

TEST_F(XvfbPanel, ScaleToTheCurrentSizeSendsNoRequest) {
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(Attach().has_value());
  ASSERT_TRUE(editor->SetScaleFactor(1.001f).has_value());
  EXPECT_TRUE(hostSide.requests.empty());
  ExpectShows(host(), Child(), 374, 79, Synthetic1x());
}

// ---------------------------------------------------------------------------
// The drain task: attach, rescale and remove in a loop leaves no connection
// and no thread behind.

class XvfbPanelConcurrent : public XvfbPanel {};

TEST_F(XvfbPanelConcurrent, AttachRemoveCyclesLeaveNothingBehind) {
  const Baseline base;
  Make(Synthetic1x(), Synthetic2x());
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Attach().has_value());
    if (i % 2 == 0) {
      ASSERT_TRUE(editor->SetScaleFactor(i % 4 == 0 ? 2.0f : 1.0f).has_value());
      EXPECT_GT(native::testutil::Threads(), base.threads) << "the drain task runs";
    }
    // Odd rounds remove at once, while the drain task may still be starting.
    editor->Remove();
  }
  base.Expect();
  editor.reset();
  // Destroying an attached editor closes its window as well.
  Make(Synthetic1x(), Synthetic2x());
  ASSERT_TRUE(Attach().has_value());
  editor.reset();
  base.Expect();
  host().Sync();
  EXPECT_TRUE(host().Children(parent).empty());
}

}  // namespace
}  // namespace velmor::plugins::fixedpanel
