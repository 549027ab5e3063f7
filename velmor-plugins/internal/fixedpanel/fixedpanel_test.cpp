// The panel editor's own rules (sizes, scale factors, platform and attachment
// checks) and its conversation with the host, over a recording fake X server:
// request order, error texts, clean-up on every failure path, and the host
// resizing, rescaling or removing the editor from inside its resize request.
#include "velmor-plugins/internal/fixedpanel/fixedpanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/io.h"
#include "velmor/pkg/ui/native/testutil/fakex11.h"
#include "velmor/pkg/ui/native/x11.h"
#include "velmor/pkg/vst3/stream.h"

// Sizes print as WxH in failure messages (found by argument lookup).
namespace velmor::plugin {
static void PrintTo(const EditorSize& s, std::ostream* os) { *os << s.Width << "x" << s.Height; }
}  // namespace velmor::plugin

namespace velmor::plugins::fixedpanel {
namespace {

namespace native = ui::native;
using native::testutil::FakeRequest;
using native::testutil::FakeX11Server;
using plugin::EditorContext;
using plugin::EditorSize;
using testing::ElementsAre;

// The bounds of Raster1x(), so this is the size each editor built from the two shared rasters
// starts with; the scaled sizes expected below are worked out from it.
constexpr EditorSize kNatural{374, 79};

// Fills the raster with bytes that step by 7 and wrap at 256: byte 0 is 3, byte 36 is 255, byte 37
// is 262 and so becomes 6. Since 7 is odd, 256 neighbouring bytes all differ.
native::RGBAImage Picture(int64_t w, int64_t h) {
  native::RGBAImage img = native::NewRGBA(native::Rectangle{0, 0, w, h});
  for (size_t i = 0; i < img.Pix.size(); ++i) img.Pix[i] = static_cast<uint8_t>(i * 7 + 3);
  return img;
}

// Built at the first call and kept until the program ends, which satisfies the rule that a
// borrowed raster must outlive its editor.
const native::RGBAImage& Raster1x() {
  static const native::RGBAImage img = Picture(374, 79);
  return img;
}
// Twice Raster1x() in both dimensions: 2 x 374 = 748 and 2 x 79 = 158.
const native::RGBAImage& Raster2x() {
  static const native::RGBAImage img = Picture(748, 158);
  return img;
}

// Host: plays the host's side of the resize request. Every request is
// recorded; `answer` decides the result (success when unset) and may call
// back into the editor, as a host's resizeView may.
struct Host {
  // In the order the host was asked; a request made from inside `answer` follows the one being
  // answered.
  std::vector<EditorSize> requests;
  // Looked up afresh at each request, so a test can change the host's behaviour while the editor
  // is attached.
  std::function<base::Status(EditorSize)> answer;

  // The callback holds `this`, so the Host must stay where it is and outlive the editor. The other
  // arguments stay empty because the editor uses only the resize request.
  EditorContext Context() {
    return EditorContext(
        plugin::EditorParameters{},
        [this](EditorSize s) -> base::Status {
          // Recorded before `answer` runs; otherwise a nested request would be listed ahead of the
          // outer one.
          requests.push_back(s);
          // The check matters: calling an empty std::function throws.
          return answer ? answer(s) : base::OkStatus();
        },
        nullptr, nullptr);
  }
};

// An opener that must never be used.
windowOpener NoOpener(int& calls) {
  // The counter is captured by reference and must outlive the editor that holds this opener.
  return [&calls](native::Platform, uintptr_t, native::Options)
             -> std::expected<std::unique_ptr<native::Window>, base::Error> {
    ++calls;
    // Returning an error keeps the editor detached even if it does get here; the count then tells
    // a test that it did.
    return base::Unexpected(base::Error::New("test: no window expected"));
  };
}

// Replaces only the dialer: platform, parent and options reach native::openWith just as the editor
// gave them. The server is captured by reference and must outlive the editor.
windowOpener FakeOpener(FakeX11Server& server) {
  return [&server](native::Platform platform, uintptr_t parent, native::Options options) {
    return native::openWith(server.Dialer(), platform, parent, std::move(options));
  };
}

// Keeps the log's order and compares whole names. Entries of Log() carry the plain request name,
// while Names() writes the same requests with a trailing "!", as in "DestroyWindow!", so the two
// spellings cannot be mixed.
std::vector<FakeRequest> Named(const std::vector<FakeRequest>& log, const std::string& name) {
  std::vector<FakeRequest> out;
  for (const FakeRequest& r : log) {
    if (r.name == name) out.push_back(r);
  }
  return out;
}

// Nothing of a connection is left: none open, no drain task blocked in one,
// and none freed while its drain task was still blocked.
void ExpectNothingLeft(const FakeX11Server& server) {
  EXPECT_EQ(server.OpenConnections(), 0);
  EXPECT_EQ(server.BlockedDrains(), 0);
  EXPECT_FALSE(server.DisconnectedUnderBlockedDrain());
}

// The size of the last window created on the fake server.
EditorSize CreatedSize(const FakeX11Server& server) {
  const std::vector<FakeRequest> creates = Named(server.Log(), "CreateWindow");
  // back() on an empty vector is undefined, so a log without a window gives a default EditorSize,
  // and the caller's comparison reports the failure.
  if (creates.empty()) return {};
  // Arguments 4 and 5 are the width and height. The last creation counts, so after a second
  // attachment this is the newer window.
  return EditorSize{static_cast<int32_t>(creates.back().args[4]),
                    static_cast<int32_t>(creates.back().args[5])};
}

// ---------------------------------------------------------------------------
// Sizes and scale factors (no window).

TEST(FixedPanel, FreshEditorReportsTheNaturalSize) {
  Host host;
  auto editor = New(host.Context(), "Ambivox Editor", Raster1x(), Raster2x());
  EXPECT_EQ(editor->InitialSize(), kNatural);
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  EXPECT_EQ(editor->InitialSize(), (EditorSize{748, 158}));
  EXPECT_TRUE(host.requests.empty()) << "a detached editor asks the host nothing";
}

TEST(FixedPanel, NaturalSizeIsTheFirstRastersBounds) {
  // The natural raster's bounds decide, wherever they start.
  const native::RGBAImage offset = native::NewRGBA(native::Rectangle{10, 20, 110, 70});
  const native::RGBAImage twice = Picture(200, 100);
  x11Editor editor(EditorContext(), "Panel", offset, twice);
  // The size is the difference of the corners, 110 - 10 = 100 by 70 - 20 = 50, not the far corner.
  EXPECT_EQ(editor.InitialSize(), (EditorSize{100, 50}));
  ASSERT_TRUE(editor.SetScaleFactor(1.5f).has_value());
  EXPECT_EQ(editor.InitialSize(), (EditorSize{150, 75}));
}

struct ScaleCase {
  // Becomes part of the test's name through the generator at the end of the suite, so it must be
  // unique and use only letters, digits and underscores.
  std::string name;
  float factor;
  EditorSize target;
};

// Without this GoogleTest would print the parameter as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class FixedPanelScale : public testing::TestWithParam<ScaleCase> {};

// Targets worked out by hand: natural x factor, halves rounded away from zero.
TEST_P(FixedPanelScale, TargetIsNaturalTimesFactorRounded) {
  const ScaleCase& c = GetParam();
  Host host;
  auto editor = New(host.Context(), "Ambivox Editor", Raster1x(), Raster2x());
  ASSERT_TRUE(editor->SetScaleFactor(c.factor).has_value());
  EXPECT_EQ(editor->InitialSize(), c.target);
  EXPECT_TRUE(host.requests.empty());
}

// Every factor except 1.1f is exact in binary, so 39.5, 280.5, 467.5 and 118.5 are true halves.
// Two of them pin the rounding rule: rounding halves to even would give 280 and 118 instead of 281
// and 119. With 1.1f the width is about 411.4, hence 411.
INSTANTIATE_TEST_SUITE_P(
    Factors, FixedPanelScale,
    testing::Values(ScaleCase{"half", 0.5f, {187, 40}},            // 39.5 -> 40
                    ScaleCase{"three_quarters", 0.75f, {281, 59}},  // 280.5 -> 281, 59.25
                    ScaleCase{"one", 1.0f, {374, 79}},
                    ScaleCase{"one_and_a_quarter", 1.25f, {468, 99}},  // 467.5, 98.75
                    ScaleCase{"one_and_a_half", 1.5f, {561, 119}},     // 118.5 -> 119
                    ScaleCase{"two", 2.0f, {748, 158}},
                    ScaleCase{"three", 3.0f, {1122, 237}},
                    ScaleCase{"eight", 8.0f, {2992, 632}},
                    // The single-precision factor is widened, not re-read as
                    // a decimal: 1.1f is 1.10000002384..., 79 x that 86.9000...
                    ScaleCase{"one_point_one", 1.1f, {411, 87}}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST(FixedPanel, ScaleOutsideHalfToEightOrNaNIsRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  // The two nextafter values are the closest floats outside the range; 0.5 and 8 themselves are
  // accepted in the suite above. NaN needs entries of its own because every ordered comparison
  // with it is false, so a test for "too small or too large" alone would let it through.
  const float refused[] = {0.49f,
                           8.01f,
                           std::nextafter(0.5f, 0.0f),
                           std::nextafter(8.0f, inf),
                           0.0f,
                           -0.0f,
                           -1.0f,
                           -2.0f,
                           inf,
                           -inf,
                           std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::signaling_NaN()};
  Host host;
  auto editor = New(host.Context(), "Ambivox Editor", Raster1x(), Raster2x());
  // Moves the target off the natural size first, so that the check in the loop can tell "the
  // target stays" from "the target is reset".
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  for (float f : refused) {
    SCOPED_TRACE(base::Format("factor %v", f));
    base::Status st = editor->SetScaleFactor(f);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().Message(), "invalid Ambivox Editor editor scale");
    EXPECT_EQ(editor->InitialSize(), (EditorSize{748, 158})) << "the target stays";
  }
  EXPECT_TRUE(host.requests.empty());
}

TEST(FixedPanel, MessagesNameTheEditor) {
  int opened = 0;
  // The opener counts its calls, which shows that the refused attachment below is turned down
  // before any window is opened.
  x11Editor editor(EditorContext(), "Test Panel", Raster1x(), Raster2x(), NoOpener(opened));
  EXPECT_EQ(editor.SetScaleFactor(9.0f).error().Message(), "invalid Test Panel editor scale");
  EXPECT_EQ(editor.Attach("HWND", 0x300).error().Message(), "invalid Test Panel X11 attachment");
  EXPECT_EQ(editor.Resize(EditorSize{1, 1}).error().Message(),
            "Test Panel has a fixed logical editor size");
  EXPECT_EQ(opened, 0);
}

TEST(FixedPanel, SupportsExactlyTheX11EmbedPlatform) {
  auto editor = New(EditorContext(), "Ambivox Editor", Raster1x(), Raster2x());
  EXPECT_TRUE(editor->SupportsPlatform("X11EmbedWindowID"));
  using namespace std::string_view_literals;
  // Near misses: other case, a trailing space, one letter short, a trailing NUL. The sv literals
  // keep that NUL in the length; as a plain C string the last entry would equal the accepted name.
  for (std::string_view p : {""sv, "HWND"sv, "NSView"sv, "x11embedwindowid"sv,
                             "X11EmbedWindowID "sv, "X11EmbedWindowI"sv, "X11EmbedWindowID\0"sv}) {
    EXPECT_FALSE(editor->SupportsPlatform(p)) << base::Quote(p);
  }
}

TEST(FixedPanel, InvalidAttachmentOpensNothing) {
  struct Case {
    std::string_view platform;
    uintptr_t parent;
  };
  // The first three entries break one rule each, platform or parent, and the last breaks both; the
  // message is the same for all.
  const Case cases[] = {{"HWND", 0x300}, {"", 0x300}, {"X11EmbedWindowID", 0}, {"HWND", 0}};
  int opened = 0;
  x11Editor editor(EditorContext(), "Ambivox Editor", Raster1x(), Raster2x(), NoOpener(opened));
  for (const Case& c : cases) {
    base::Status st = editor.Attach(c.platform, c.parent);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().Message(), "invalid Ambivox Editor X11 attachment");
  }
  EXPECT_EQ(opened, 0);
}

TEST(FixedPanel, ResizeAcceptsOnlyTheTarget) {
  int opened = 0;
  Host host;
  x11Editor editor(host.Context(), "Ambivox Editor", Raster1x(), Raster2x(), NoOpener(opened));
  // Twice the natural size, one pixel too many in each dimension alone, zero, and the negated
  // natural size: both dimensions must match the target exactly.
  for (EditorSize s : {EditorSize{748, 158}, EditorSize{375, 79}, EditorSize{374, 80},
                       EditorSize{0, 0}, EditorSize{-374, -79}}) {
    base::Status st = editor.Resize(s);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().Message(), "Ambivox Editor has a fixed logical editor size");
  }
  // Without a window an accepted Resize only records the size, so it succeeds without the opener
  // being called.
  EXPECT_TRUE(editor.Resize(kNatural).has_value());
  ASSERT_TRUE(editor.SetScaleFactor(1.5f).has_value());
  // The target has moved to 561 x 119, so the natural size, accepted a moment ago, is now refused.
  EXPECT_FALSE(editor.Resize(kNatural).has_value());
  EXPECT_TRUE(editor.Resize(EditorSize{561, 119}).has_value());
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(host.requests.empty());
}

TEST(FixedPanel, RemoveWithoutWindowDoesNothing) {
  int opened = 0;
  Host host;
  x11Editor editor(host.Context(), "Ambivox Editor", Raster1x(), Raster2x(), NoOpener(opened));
  editor.Remove();
  editor.Remove();
  EXPECT_EQ(editor.InitialSize(), kNatural);
  // The attempt still reaches the opener: nothing was left attached.
  EXPECT_FALSE(editor.Attach("X11EmbedWindowID", 0x300).has_value());
  // The attachment failed only because this opener always fails. The count of 1 shows that it got
  // past the check for a window already open.
  EXPECT_EQ(opened, 1);
}

// A natural size whose scaled target would not fit 32 bits is refused rather
// than converted out of range.
TEST(FixedPanel, TargetBeyondThirtyTwoBitsIsRefused) {
  native::RGBAImage huge;
  // Only the bounds are set and no pixels are allocated, which is enough because the editor is
  // never attached and so never draws.
  huge.Bounds = native::Rectangle{0, 0, int64_t{1} << 30, 1};
  x11Editor editor(EditorContext(), "Panel", huge, huge);
  EXPECT_EQ(editor.InitialSize(), (EditorSize{1 << 30, 1}));
  // 1.5 x 2^30 = 1610612736, still below the 32-bit limit of 2147483647.
  EXPECT_TRUE(editor.SetScaleFactor(1.5f).has_value());
  // 2 x 2^30 = 2147483648, one more than a signed 32-bit integer holds, although the factor itself
  // is within range.
  EXPECT_EQ(editor.SetScaleFactor(2.0f).error().Message(), "invalid Panel editor scale");
  // The refused factor left the target of 1.5 in place: 3 x 2^29 wide, and a height of 1 x 1.5
  // rounded up to 2.
  EXPECT_EQ(editor.InitialSize(), (EditorSize{3 << 29, 2}));
}

// ---------------------------------------------------------------------------
// With a window on the fake server.

class FixedPanelFake : public testing::Test {
 protected:
  void SetUp() override {
    editor = std::make_unique<x11Editor>(host.Context(), "Ambivox Editor", Raster1x(), Raster2x(),
                                         FakeOpener(server));
  }
  // Destroying the editor closes a window the test left open, so tests may end attached; the check
  // then covers every test of this fixture.
  void TearDown() override {
    editor.reset();
    ExpectNothingLeft(server);
  }

  base::Status Attach() { return editor->Attach("X11EmbedWindowID", FakeX11Server::kParent); }

  // The server and the host are declared before the editor because its opener and its resize
  // callback refer to them; members are destroyed in reverse order.
  FakeX11Server server;
  Host host;
  std::unique_ptr<x11Editor> editor;
};

TEST_F(FixedPanelFake, AttachShowsThePictureAndIsPassive) {
  ASSERT_TRUE(Attach().has_value());
  EXPECT_EQ(server.Dials(), 1);
  EXPECT_EQ(CreatedSize(server), kNatural);
  const std::vector<FakeRequest> log = server.Log();
  const std::vector<FakeRequest> creates = Named(log, "CreateWindow");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].args[1], FakeX11Server::kParent);
  auto child = server.WindowById(creates[0].target);
  ASSERT_TRUE(child.has_value());
  EXPECT_TRUE(child->mapped);
  // An empty event mask means the window selects no events, so none of the user's input is
  // reported to the editor.
  EXPECT_EQ(child->eventMask, 0u);
  // The picture is the window's background pixmap. An X server repaints a background by itself
  // when the window is exposed, which is why the editor can show it without listening for events.
  EXPECT_NE(child->backPixmap, 0u);
  EXPECT_EQ(server.OpenConnections(), 1);
  EXPECT_TRUE(host.requests.empty()) << "the target is the size: nothing to ask";

  editor->Remove();
  ExpectNothingLeft(server);
  EXPECT_EQ(Named(server.Log(), "DestroyWindow").size(), 1u);
  // A second Remove finds no window and sends nothing: the count of DestroyWindow requests stays
  // at 1.
  editor->Remove();
  EXPECT_EQ(Named(server.Log(), "DestroyWindow").size(), 1u);
}

TEST_F(FixedPanelFake, SecondAttachIsRefusedAndOpensNothing) {
  ASSERT_TRUE(Attach().has_value());
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "invalid Ambivox Editor X11 attachment");
  // Still the one dial of the first attachment: the second is refused before the opener is called,
  // and the open window is left alone.
  EXPECT_EQ(server.Dials(), 1);
  EXPECT_EQ(server.OpenConnections(), 1);
}

TEST_F(FixedPanelFake, AttachAfterRemoveOpensAFreshConnection) {
  ASSERT_TRUE(Attach().has_value());
  editor->Remove();
  ExpectNothingLeft(server);
  ASSERT_TRUE(Attach().has_value());
  EXPECT_EQ(server.Dials(), 2);
  EXPECT_EQ(server.OpenConnections(), 1);
  const std::vector<FakeRequest> creates = Named(server.Log(), "CreateWindow");
  ASSERT_EQ(creates.size(), 2u);
  // The server's log spans both connections, so the two windows can be compared; the second is a
  // new one, not the old one shown again.
  EXPECT_NE(creates[0].target, creates[1].target);
}

// The host is asked for the scaled size only after the first picture is in
// place, and the parent is checked after the host has answered.
TEST_F(FixedPanelFake, AttachAsksForTheTargetAfterTheFirstPicture) {
  // Set while detached, this changes only the target. The size stays 374 x 79, and that difference
  // is what makes Attach ask the host.
  ASSERT_TRUE(editor->SetScaleFactor(1.5f).has_value());
  size_t logAtRequest = 0;
  host.answer = [&](EditorSize s) {
    // Taken before Resize adds requests of its own, so everything below this index belongs to
    // opening the window and drawing the first picture.
    logAtRequest = server.LogSize();
    return editor->Resize(s);
  };
  ASSERT_TRUE(Attach().has_value());
  EXPECT_THAT(host.requests, ElementsAre(EditorSize{561, 119}));
  EXPECT_EQ(CreatedSize(server), kNatural) << "opened at the current size";

  const std::vector<std::string> names = server.Names();
  ASSERT_GT(logAtRequest, 0u);
  EXPECT_EQ(names[logAtRequest - 1], "FreePixmap!") << "the first picture came first";
  EXPECT_EQ(names[logAtRequest - 2], "ClearArea!");
  EXPECT_EQ(names.back(), "GetWindowAttributes!") << "liveness checked last";

  // The host's Resize inside the request redrew at 561 x 119.
  const std::vector<FakeRequest> configures = Named(server.Log(), "ConfigureWindow");
  // One ConfigureWindow for each picture shown: the first at the opening size, the second from the
  // host's Resize. The leading 12 is the X11 value mask, CWWidth (4) plus CWHeight (8), so the
  // position is not touched.
  ASSERT_EQ(configures.size(), 2u);
  EXPECT_THAT(configures[0].args, ElementsAre(12, 374, 79));
  EXPECT_THAT(configures[1].args, ElementsAre(12, 561, 119));
  EXPECT_EQ(editor->InitialSize(), (EditorSize{561, 119}));
}

TEST_F(FixedPanelFake, RefusedRequestDuringAttachFallsBackToTheCurrentSize) {
  struct Case {
    std::string name;
    std::function<base::Status(EditorSize)> answer;  // none: no resize callback
    bool noCallback;
  };
  // Makes an answer that refuses with its own copy of the error, so it stays valid after the
  // argument is gone.
  auto refuse = [](base::Error e) {
    return [e](EditorSize) { return base::Status(base::Unexpected(e)); };
  };
  const Case cases[] = {
      {"host refuses", refuse(base::Errorf("host resizeView returned %d", 1)), false},
      {"invalid argument", refuse(vst3::ErrInvalidArgument), false},
      {"no resize callback", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own server and host, declared before the editor so that they outlive it;
    // request counts and logs do not carry over between cases.
    FakeX11Server fake;
    Host h;
    h.answer = c.answer;
    // A default EditorContext has no resize callback: the request then fails inside the context,
    // and the host records nothing.
    x11Editor e(c.noCallback ? EditorContext() : h.Context(), "Ambivox Editor", Raster1x(),
                Raster2x(), FakeOpener(fake));
    ASSERT_TRUE(e.SetScaleFactor(1.5f).has_value());
    ASSERT_TRUE(e.Attach("X11EmbedWindowID", FakeX11Server::kParent).has_value());
    EXPECT_EQ(h.requests.size(), c.noCallback ? 0u : 1u);
    // The target went from 561 x 119 back to the window's 374 x 79, so the next two lines find the
    // natural size accepted and the scaled one refused.
    EXPECT_EQ(e.InitialSize(), kNatural);
    EXPECT_TRUE(e.Resize(kNatural).has_value());
    EXPECT_FALSE(e.Resize(EditorSize{561, 119}).has_value());
    e.Remove();
    ExpectNothingLeft(fake);
  }
}

// The fallback happens only when nothing changed during the request: a host
// that rescales inside the request and accepts that (without resizing yet),
// then refuses the outer request, keeps its later target.
TEST_F(FixedPanelFake, RefusalAfterTheHostRescaledKeepsTheNewTarget) {
  ASSERT_TRUE(editor->SetScaleFactor(1.5f).has_value());
  int calls = 0;
  host.answer = [&](EditorSize) -> base::Status {
    // Call 1 is Attach's request for 561 x 119. Call 2 comes from the SetScaleFactor below, for
    // 748 x 158, and is the one that is accepted.
    if (++calls > 1) return base::OkStatus();
    EXPECT_TRUE(editor->SetScaleFactor(2.0f).has_value());
    return base::Unexpected(base::Errorf("host resizeView returned %d", 1));
  };
  // Attach succeeds although its own request was refused. By then the target is 748 x 158 rather
  // than the 561 x 119 it asked for, so falling back to 374 x 79 would discard a size the host has
  // accepted.
  ASSERT_TRUE(Attach().has_value());
  EXPECT_THAT(host.requests, ElementsAre(EditorSize{561, 119}, EditorSize{748, 158}));
  EXPECT_EQ(editor->InitialSize(), (EditorSize{748, 158}));
}

TEST_F(FixedPanelFake, RemovalDuringTheRequestFailsTheAttachment) {
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  host.answer = [&](EditorSize) -> base::Status {
    // The host removes the editor and also refuses. The removal must win: a refusal alone would
    // let Attach succeed, here with no window left.
    editor->Remove();
    return base::Unexpected(base::Errorf("host resizeView returned %d", 1));
  };
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "Ambivox Editor X11 editor removed during attachment");
  ExpectNothingLeft(server);
  EXPECT_EQ(editor->InitialSize(), (EditorSize{748, 158})) << "no fallback after a removal";
  // The log must end with the closing of the connection. The parent check that normally ends
  // Attach would need the window that is gone.
  const std::vector<std::string> names = server.Names();
  EXPECT_THAT(std::vector<std::string>(names.end() - 3, names.end()),
              ElementsAre("DestroyWindow!", "Shutdown", "Disconnect"))
      << "nothing sent after the removal";
}

TEST_F(FixedPanelFake, ParentDestroyedDuringTheRequestRemovesTheWindow) {
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  host.answer = [&](EditorSize) {
    // The host answers with success, so the failure can only come from the parent check that
    // Attach makes after the request.
    server.DestroyHostWindow(FakeX11Server::kParent);
    return base::OkStatus();
  };
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "Ambivox Editor X11 parent destroyed during attachment");
  ExpectNothingLeft(server);
  // Detached again: the next attempt opens anew and finds no parent.
  st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "could not open Ambivox Editor X11 editor: native: parent window is gone");
  // The editor's message wraps the native error, and Is() still finds it as the cause.
  EXPECT_TRUE(st.error().Is(native::ErrParentGone));
}

TEST_F(FixedPanelFake, ConnectionFailureIsTheCause) {
  const base::Error refused = base::Error::New("x11: cannot open display \":9\": connection error");
  server.FailDial(refused);
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "could not open Ambivox Editor X11 editor: x11: cannot open display \":9\": "
            "connection error");
  EXPECT_TRUE(st.error().Is(refused));
  ExpectNothingLeft(server);
  // Nothing stayed attached: a new attempt opens again.
  ASSERT_TRUE(Attach().has_value());
  // The failed dial counts as well, and FailDial affected only that one.
  EXPECT_EQ(server.Dials(), 2);
}

TEST_F(FixedPanelFake, FirstPictureFailureRemovesTheWindow) {
  server.FailNext("PutImage", 11);  // BadAlloc
  base::Status st = Attach();
  ASSERT_FALSE(st.has_value());
  const std::string prefix = "could not draw Ambivox Editor X11 editor: ";
  EXPECT_TRUE(st.error().Message().starts_with(prefix + "x11: ")) << st.error().Message();
  // There is exactly one cause, and the editor's message is the prefix followed by that cause's
  // own text.
  ASSERT_EQ(st.error().Wrapped().size(), 1u);
  EXPECT_EQ(prefix + st.error().Wrapped()[0].Message(), st.error().Message());
  ExpectNothingLeft(server);
  // Cleaning up takes both steps: the window is destroyed, and the pixmap made for the failed
  // picture is freed.
  EXPECT_EQ(Named(server.Log(), "DestroyWindow").size(), 1u);
  EXPECT_TRUE(server.LivePixmaps().empty());
  EXPECT_TRUE(host.requests.empty()) << "no request after a failed picture";

  ASSERT_TRUE(Attach().has_value()) << "the editor is detached again";
}

TEST_F(FixedPanelFake, HostAnsweringTheScaleRequestRedrawsAtTheNewSize) {
  ASSERT_TRUE(Attach().has_value());
  // Resizes from inside the request, so SetScaleFactor returns only after the window has been
  // redrawn.
  host.answer = [&](EditorSize s) { return editor->Resize(s); };
  struct Step {
    float factor;
    EditorSize size;
  };
  // Each step differs from the size before it (374, 748, 187, 374, 2992 wide); a step to the same
  // size would send no request.
  for (Step s : {Step{2.0f, {748, 158}}, Step{0.5f, {187, 40}}, Step{1.0f, {374, 79}},
                 Step{8.0f, {2992, 632}}}) {
    SCOPED_TRACE(s.factor);
    // Cleared in each step so that the counts below cover a single redraw.
    server.ClearLog();
    ASSERT_TRUE(editor->SetScaleFactor(s.factor).has_value());
    EXPECT_EQ(host.requests.back(), s.size);
    const std::vector<FakeRequest> log = server.Log();
    const std::vector<FakeRequest> configures = Named(log, "ConfigureWindow");
    ASSERT_EQ(configures.size(), 1u);
    EXPECT_THAT(configures[0].args, ElementsAre(12, s.size.Width, s.size.Height));
    int64_t rows = 0;
    // A picture may be sent in several horizontal strips. Each must be as wide as the window, and
    // their heights must add up to its height, with no row missing or sent twice.
    for (const FakeRequest& put : Named(log, "PutImage")) {
      EXPECT_EQ(put.args[2], s.size.Width);
      rows += put.args[3];
    }
    EXPECT_EQ(rows, s.size.Height);
  }
  EXPECT_EQ(host.requests.size(), 4u);
}

TEST_F(FixedPanelFake, ScaleToTheCurrentSizeSendsNoRequest) {
  ASSERT_TRUE(Attach().has_value());
  // 374 x 1.001 = 374.37, 79 x 1.001 = 79.08: the same size after rounding.
  for (float f : {1.0f, 1.001f, 0.9995f}) {
    ASSERT_TRUE(editor->SetScaleFactor(f).has_value());
  }
  EXPECT_TRUE(host.requests.empty());
  EXPECT_EQ(editor->InitialSize(), kNatural);
}

TEST_F(FixedPanelFake, RefusedScaleRestoresTheTargetAndGivesTheHostsError) {
  ASSERT_TRUE(Attach().has_value());
  const base::Error refusal = base::Errorf("host resizeView returned %d", 1);
  host.answer = [&](EditorSize) { return base::Status(base::Unexpected(refusal)); };
  base::Status st = editor->SetScaleFactor(2.0f);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(refusal));
  // The host's text stands alone, without the editor's name in front, unlike the errors of Attach
  // and Resize.
  EXPECT_EQ(st.error().Message(), "host resizeView returned 1");
  EXPECT_EQ(editor->InitialSize(), kNatural);
  EXPECT_THAT(host.requests, ElementsAre(EditorSize{748, 158}));

  // A refused 1.5 goes back to the target accepted before it.
  host.answer = nullptr;
  // With no answer set the host accepts but does not resize, so the target is now 748 x 158 while
  // the window stays at 374 x 79.
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  host.answer = [&](EditorSize) { return base::Status(base::Unexpected(refusal)); };
  EXPECT_FALSE(editor->SetScaleFactor(1.5f).has_value());
  // Restoring goes to the previous target, not to the window's size of 374 x 79; Attach, by
  // contrast, falls back to the window's size.
  EXPECT_EQ(editor->InitialSize(), (EditorSize{748, 158}));
}

TEST_F(FixedPanelFake, ScaleWithoutResizeCallbackIsNotImplemented) {
  FakeX11Server fake;
  x11Editor e(EditorContext(), "Ambivox Editor", Raster1x(), Raster2x(), FakeOpener(fake));
  ASSERT_TRUE(e.Attach("X11EmbedWindowID", FakeX11Server::kParent).has_value());
  // The window opened just above is what makes this fail: a detached editor would take the factor
  // without asking anyone.
  base::Status st = e.SetScaleFactor(2.0f);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(vst3::ErrNotImplemented));
  EXPECT_EQ(st.error().Message(), "not implemented");
  EXPECT_EQ(e.InitialSize(), kNatural);
  e.Remove();
  ExpectNothingLeft(fake);
}

TEST_F(FixedPanelFake, RemovalDuringTheScaleRequestKeepsTheNewTarget) {
  ASSERT_TRUE(Attach().has_value());
  host.answer = [&](EditorSize) -> base::Status {
    // Remove raises the attachment count, so SetScaleFactor sees that things changed during the
    // request and does not restore the old target, although it still returns the host's error.
    editor->Remove();
    return base::Unexpected(vst3::ErrNotImplemented);
  };
  EXPECT_FALSE(editor->SetScaleFactor(2.0f).has_value());
  EXPECT_EQ(editor->InitialSize(), (EditorSize{748, 158}));
  ExpectNothingLeft(server);
}

TEST_F(FixedPanelFake, DrawFailureOnResizeGoesBackToTheOldSize) {
  ASSERT_TRUE(Attach().has_value());
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());  // the host does not resize
  server.ClearLog();
  // The error hits one PutImage only. The second strip is still sent, as the list below shows, and
  // no ConfigureWindow follows because the picture was never put in place.
  server.FailNext("PutImage", 11);
  base::Status st = editor->Resize(EditorSize{748, 158});
  ASSERT_FALSE(st.has_value());
  const std::string prefix = "could not draw the Ambivox Editor X11 editor: ";
  EXPECT_TRUE(st.error().Message().starts_with(prefix + "x11: ")) << st.error().Message();
  ASSERT_EQ(st.error().Wrapped().size(), 1u);
  // Resize, a failed picture (two strips, its pixmap freed), then the
  // resize back.
  EXPECT_THAT(server.Names(),
              ElementsAre("GetWindowAttributes!", "CreatePixmap!", "PutImage!", "PutImage!",
                          "FreePixmap!", "GetWindowAttributes!"));
  EXPECT_TRUE(server.LivePixmaps().empty());

  // The size did not change: the next attachment opens at 374 x 79 and asks
  // for the target again.
  editor->Remove();
  ASSERT_TRUE(Attach().has_value());
  EXPECT_EQ(CreatedSize(server), kNatural);
  EXPECT_EQ(host.requests.back(), (EditorSize{748, 158}));
}

TEST_F(FixedPanelFake, WindowResizeFailureLeavesTheSize) {
  ASSERT_TRUE(Attach().has_value());
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  server.ClearLog();
  // A window resize starts with this request, so the failure comes before any drawing.
  server.FailNext("GetWindowAttributes", 0);  // a broken connection
  base::Status st = editor->Resize(EditorSize{748, 158});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "could not resize the Ambivox Editor X11 editor: EOF");
  EXPECT_TRUE(st.error().Is(base::ErrEOF));
  EXPECT_THAT(server.Names(), ElementsAre("GetWindowAttributes!")) << "nothing drawn";
  editor->Remove();
  ASSERT_TRUE(Attach().has_value());
  // The failed Resize did not record 748 x 158, so the new window opens at the old size.
  EXPECT_EQ(CreatedSize(server), kNatural);
}

TEST_F(FixedPanelFake, ResizeWithoutWindowOnlyRecordsTheSize) {
  ASSERT_TRUE(editor->SetScaleFactor(2.0f).has_value());
  // Records 748 x 158 as the size, which now equals the target; the later attachment opens at that
  // size directly.
  ASSERT_TRUE(editor->Resize(EditorSize{748, 158}).has_value());
  EXPECT_EQ(server.Dials(), 0);
  ASSERT_TRUE(Attach().has_value());
  EXPECT_EQ(CreatedSize(server), (EditorSize{748, 158}));
  EXPECT_TRUE(host.requests.empty()) << "already at the target";
}

TEST_F(FixedPanelFake, HostDestroyedParentFailsResizeAndRemoveStillCloses) {
  ASSERT_TRUE(Attach().has_value());
  server.DestroyHostWindow(FakeX11Server::kParent);
  // The natural size is still the target, so the call passes the size check and fails only at the
  // window.
  base::Status st = editor->Resize(kNatural);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "could not resize the Ambivox Editor X11 editor: native: parent window is gone");
  EXPECT_TRUE(st.error().Is(native::ErrParentGone));
  // A failed Resize does not detach the editor: the connection stays open until Remove closes it.
  EXPECT_EQ(server.OpenConnections(), 1);
  editor->Remove();
  ExpectNothingLeft(server);
}

TEST_F(FixedPanelFake, DestroyingTheEditorClosesAnOpenWindow) {
  ASSERT_TRUE(Attach().has_value());
  // No Remove comes first, so the destructor itself must close the window. The reset in TearDown
  // then finds an empty pointer and does nothing.
  editor.reset();
  ExpectNothingLeft(server);
}

}  // namespace
}  // namespace velmor::plugins::fixedpanel
