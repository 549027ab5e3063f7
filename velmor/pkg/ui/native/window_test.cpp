// The native window against a recording fake server: request order, request
// arguments, error mapping and clean-up on every failure path.
#include "velmor/pkg/ui/native/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/io.h"
#include "velmor/pkg/ui/native/testutil/fakex11.h"
#include "velmor/pkg/ui/native/x11.h"

namespace velmor::ui::native {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testutil::FakeRequest;
using testutil::FakeWindow;
using testutil::FakeX11Server;

// The defaults describe the window that the request-order tests check byte by byte. The title is
// 14 bytes long, and the name property test expects exactly that count, so changing the text means
// changing the number there.
Options PassiveOptions(int32_t w = 374, int32_t h = 79) {
  Options o;
  o.Size = Size{w, h};
  o.Title = "Ambivox Editor";
  o.X11Passive = true;
  return o;
}

// X11Passive keeps its default of false, which is what selects direct mode here. The size and
// title match the passive options, so differences in the recorded requests come from the mode and
// the input classes alone.
Options DirectOptions(uint8_t input = 0) {
  Options o;
  o.Size = Size{374, 79};
  o.Title = "Ambivox Editor";
  o.Input = input;
  return o;
}

// Every pixel encodes its own position: red is x, green is y, blue is x ^ y, each modulo 256. A
// test can therefore read a converted pixel and tell which source pixel it came from; (7, 5) gives
// 7, 5, 2. Past column 255 red repeats, so column 300 stores 44.
RGBAImage Picture(int64_t w, int64_t h) {
  RGBAImage img = NewRGBA(Rectangle{0, 0, w, h});
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      uint8_t* p = img.Pix.data() + y * img.Stride + 4 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = 255;
    }
  }
  return img;
}

// Matches the bare request name held in the log entries, without the "!" that the Names() strings
// can carry. The result keeps log order, so index 0 is the earliest matching request.
std::vector<FakeRequest> Named(const std::vector<FakeRequest>& log, const std::string& name) {
  std::vector<FakeRequest> out;
  for (const FakeRequest& r : log) {
    if (r.name == name) out.push_back(r);
  }
  return out;
}

// Nothing of a connection is left: no connection open, no drain task
// blocked, and no connection was freed under a blocked drain task.
void ExpectNothingLeft(const FakeX11Server& server) {
  EXPECT_EQ(server.OpenConnections(), 0);
  EXPECT_EQ(server.BlockedDrains(), 0);
  EXPECT_FALSE(server.DisconnectedUnderBlockedDrain());
}

// Opens the backend without the Window wrapper, so a test can inspect its ids, frame and flags.
// Since the function returns a value it cannot use ASSERT macros; a failed open is recorded and
// gives nullptr, and the caller has to check for that before going on.
std::unique_ptr<x11Window> MustOpenBackend(FakeX11Server& server, Options options) {
  auto w = openBackend(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, options);
  EXPECT_TRUE(w.has_value()) << (w ? "" : w.error().Message());
  return w ? std::move(*w) : nullptr;
}

// ---------------------------------------------------------------------------
// Opening

TEST(NativeOpen, RefusesBadParentOrSizeBeforeConnecting) {
  struct Case {
    uintptr_t parent;
    int32_t w, h;
  };
  // Each row spoils one value and leaves the other two valid, so the refusal can only come from
  // that value. 65536 is the first size beyond the permitted 65535.
  const Case cases[] = {{0, 374, 79},
                        {FakeX11Server::kParent, 0, 79},
                        {FakeX11Server::kParent, 374, 0},
                        {FakeX11Server::kParent, -1, 79},
                        {FakeX11Server::kParent, 374, -79},
                        {FakeX11Server::kParent, 65536, 79},
                        {FakeX11Server::kParent, 374, 70000}};
  for (const Case& c : cases) {
    FakeX11Server server;
    auto w = openWith(server.Dialer(), kX11EmbedWindowID, c.parent, PassiveOptions(c.w, c.h));
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error().Message(), "native: invalid parent or size");
    // The dial count separates a check made up front from one made after connecting. It starts
    // from zero in each round because every case has a server of its own.
    EXPECT_EQ(server.Dials(), 0);
  }
}

TEST(NativeOpen, OtherPlatformIsUnsupportedBeforeConnecting) {
  FakeX11Server server;
  // Parent and size are valid here, so the platform string is the only possible ground for
  // refusal.
  auto w = openWith(server.Dialer(), "HWND", FakeX11Server::kParent, PassiveOptions());
  ASSERT_FALSE(w.has_value());
  EXPECT_TRUE(w.error().Is(ErrUnsupported));
  EXPECT_EQ(w.error().Message(), "native: unsupported");
  EXPECT_EQ(server.Dials(), 0);
}

TEST(NativeOpen, ConnectionFailureIsReturnedUnchanged) {
  FakeX11Server server;
  const base::Error refused = base::Error::New("x11: cannot open display \":9\": connection error");
  server.FailDial(refused);
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
  ASSERT_FALSE(w.has_value());
  // Compares with the very error the dialer was told to give, so wrapping it in a different error
  // or mapping it to ErrParentGone would be noticed.
  EXPECT_TRUE(w.error().Is(refused));
  ExpectNothingLeft(server);
}

TEST(NativeOpen, PassiveRequestsInOrder) {
  FakeX11Server server;
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  // Passive mode shows the "!" on ChangeProperty here and on DestroyWindow at closing, where
  // direct mode shows both names without it; this fits passive mode waiting for the result of each
  // request that can fail. MapWindow is absent because the window stays hidden until its first
  // picture.
  EXPECT_THAT(server.Names(),
              ElementsAre("Connect", "GetWindowAttributes!", "GetGeometry!", "InternAtom!",
                          "InternAtom!", "InternAtom!", "InternAtom!", "InternAtom!",
                          "CreateWindow!", "ChangeProperty!", "ChangeProperty!", "CreateGC!"));
  // The indices below follow the list above: 0 is the connection, 1 and 2 the parent queries, 3 to
  // 7 the atoms, 8 the window, 9 and 10 the properties and 11 the GC. An added request shifts
  // them, along with the 12 used after closing.
  const std::vector<FakeRequest> log = server.Log();
  EXPECT_EQ(log[1].target, FakeX11Server::kParent);
  EXPECT_EQ(log[2].target, FakeX11Server::kParent);

  // CreateWindow: CopyFromParent depth and visual, InputOutput, no events.
  const FakeRequest& create = log[8];
  // The mask 0x80A has the three bits 0x2, 0x8 and 0x800 set, and X takes one value for each set
  // bit in ascending order, which is why three values follow it. The last one belongs to 0x800,
  // the event mask.
  EXPECT_THAT(create.args,
              ElementsAre(0, FakeX11Server::kParent, 0, 0, 374, 79, 0, 1, 0, 0x80A, 0, 0, 0));
  const uint32_t child = create.target;

  const std::vector<FakeRequest> props = Named(log, "ChangeProperty");
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(props[0].target, child);
  // The last number is the element count, here the title's 14 bytes in format 8. WM_NAME and
  // STRING are predefined atoms, so neither 39 nor 31 has to be interned first.
  EXPECT_THAT(props[0].args, ElementsAre(0, 39, 31, 8, 14));  // WM_NAME, STRING
  const uint32_t embedInfo = server.AtomByName("_XEMBED_INFO");
  ASSERT_NE(embedInfo, 0u);
  // Two elements of format 32 make the 8 bytes compared below. The property's type is the same
  // atom as its name.
  EXPECT_THAT(props[1].args, ElementsAre(0, embedInfo, embedInfo, 32, 2));

  const std::optional<FakeWindow> win = server.WindowById(child);
  ASSERT_TRUE(win.has_value());
  EXPECT_FALSE(win->mapped);
  EXPECT_EQ(win->eventMask, 0u);
  const std::vector<uint8_t>& title = win->properties.at(39);
  EXPECT_EQ(std::string(title.begin(), title.end()), "Ambivox Editor");
  std::vector<uint8_t> info(8);
  const uint32_t words[] = {0, 1};
  // Copying the words keeps this machine's byte order, which is how the client hands over 32-bit
  // property data, so the comparison does not assume little endian. In the XEMBED protocol the
  // first word is the version and the second the flags.
  std::memcpy(info.data(), words, sizeof words);
  EXPECT_EQ(win->properties.at(embedInfo), info);

  const FakeRequest gc = Named(log, "CreateGC")[0];
  EXPECT_EQ(gc.target, child);
  // The first argument is left out of the comparison. The mask 0x10000 carries the value 0, which
  // in X turns graphics exposures off for this GC.
  EXPECT_THAT(std::vector<int64_t>(gc.args.begin() + 1, gc.args.end()), ElementsAre(0x10000, 0));

  // The atoms are interned in this order, all requests before the replies.
  EXPECT_EQ(server.AtomByName("_XEMBED"), 300u);
  EXPECT_EQ(server.AtomByName("_XEMBED_INFO"), 301u);
  EXPECT_EQ(server.AtomByName("CLIPBOARD"), 302u);
  EXPECT_EQ(server.AtomByName("UTF8_STRING"), 303u);
  EXPECT_EQ(server.AtomByName("VELMOR_NATIVE_PASTE"), 304u);

  (*w)->Close();
  // Opening logged 12 entries, so index 12 is the first one after it. The window has to be
  // destroyed while the connection still works, and the shutdown has to come before the disconnect
  // because the drain task may still be blocked on that connection.
  EXPECT_THAT(server.NamesSince(12), ElementsAre("DestroyWindow!", "Shutdown", "Disconnect"));
  ExpectNothingLeft(server);
}

TEST(NativeOpen, EmptyTitleSetsNoName) {
  FakeX11Server server;
  Options o = PassiveOptions();
  o.Title.clear();
  auto w = MustOpenBackend(server, o);
  ASSERT_NE(w, nullptr);
  const std::vector<FakeRequest> props = Named(server.Log(), "ChangeProperty");
  // With a title there are two ChangeProperty requests. The one that remains must be the embedding
  // information, which is needed whether or not the window has a name.
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0].args[1], server.AtomByName("_XEMBED_INFO"));
}

TEST(NativeOpen, DirectRequestsInOrder) {
  // The input classes must not alter the sequence of requests, only the event mask, so both rounds
  // share one expected list.
  for (const uint8_t input : {uint8_t{0}, uint8_t{3}}) {
    FakeX11Server server;
    auto w =
        openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, DirectOptions(input));
    ASSERT_TRUE(w.has_value()) << w.error().Message();
    EXPECT_THAT(
        server.Names(),
        ElementsAre("Connect", "GetWindowAttributes!", "GetGeometry!", "GetKeyboardMapping!",
                    "GetModifierMapping!", "InternAtom!", "InternAtom!", "InternAtom!",
                    "InternAtom!", "InternAtom!", "CreateWindow!", "ChangeProperty",
                    "ChangeProperty", "CreateGC!", "MapWindow"));
    const std::vector<FakeRequest> log = server.Log();
    // The arguments are the first keycode and the count. 8 + 248 - 1 is 255, so the request covers
    // every keycode from the server's minimum up to the largest possible one.
    EXPECT_THAT(log[3].args, ElementsAre(8, 248));
    // The event mask is the last value because its mask bit is the highest one used. Both results
    // contain 0x22A00C, and input 3 adds 0x73, since 0x0C | 0x73 is 0x7F.
    EXPECT_EQ(log[10].args.back(), input != 0 ? 0x22A07F : 0x22A00C);
    (*w)->Close();
    // DestroyWindow has no reply of its own. GetInputFocus does, and since the server handles
    // requests in order, its answer shows that the destruction was processed before the connection
    // is shut down.
    EXPECT_THAT(server.NamesSince(15),
                ElementsAre("DestroyWindow", "GetInputFocus!", "Shutdown", "Disconnect"));
    ExpectNothingLeft(server);
  }
}

TEST(NativeOpen, ParentHandleKeepsItsLow32Bits) {
  FakeX11Server server;
  // The upper half is filled with 0xABCD to show that it is dropped: X ids are 32 bits wide, and
  // the first query must name the plain parent id.
  const uintptr_t handle = (uintptr_t{0xABCD} << 32) | FakeX11Server::kParent;
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, handle, PassiveOptions());
  ASSERT_TRUE(w.has_value()) << w.error().Message();
  EXPECT_EQ(server.Log()[1].target, FakeX11Server::kParent);
}

TEST(NativeOpen, VisualFromTheParentsDepthAndFormats) {
  struct Case {
    std::string name;
    // Changes the fake server before the connection is opened, because the depth, visual and
    // pixmap formats are looked up during opening.
    std::function<void(FakeX11Server&)> arrange;
    pixfmt::Visual want;
  };
  const Case cases[] = {
      {"depth24", [](FakeX11Server&) {}, pixfmt::Visual{24, 32, 32, false, 0xFF0000, 0xFF00, 0xFF}},
      {"depth32 argb",
       [](FakeX11Server& s) {
         FakeWindow p;
         p.parent = FakeX11Server::kRoot;
         p.root = FakeX11Server::kRoot;
         p.visual = FakeX11Server::kVisual32;
         p.depth = 32;
         // The id 0x301 also serves as the signal to the loop below, which takes this window as
         // the parent whenever it exists and the usual host window otherwise.
         s.AddWindow(0x301, p);
       },
       pixfmt::Visual{32, 32, 32, false, 0xFF0000, 0xFF00, 0xFF}},
      {"msb first", [](FakeX11Server& s) { s.setup().imageByteOrder = 1; },
       pixfmt::Visual{24, 32, 32, true, 0xFF0000, 0xFF00, 0xFF}},
      {"last format wins",
       [](FakeX11Server& s) {
         // Adds a second format for depth 24 while the earlier one stays in the list. The expected
         // 24 bits per pixel and padding of 8 show that the search does not stop at the first
         // match.
         s.setup().pixmapFormats.push_back({24, 24, 8});
       },
       pixfmt::Visual{24, 24, 8, false, 0xFF0000, 0xFF00, 0xFF}},
  };
  for (const Case& c : cases) {
    FakeX11Server server;
    c.arrange(server);
    const uint32_t parent = server.WindowById(0x301) ? 0x301 : FakeX11Server::kParent;
    auto w = openBackend(server.Dialer(), kX11EmbedWindowID, parent, PassiveOptions());
    ASSERT_TRUE(w.has_value()) << c.name << ": " << w.error().Message();
    const pixfmt::Visual& v = (*w)->d->visual;
    EXPECT_EQ(v.Depth, c.want.Depth) << c.name;
    EXPECT_EQ(v.BitsPerPixel, c.want.BitsPerPixel) << c.name;
    EXPECT_EQ(v.ScanlinePad, c.want.ScanlinePad) << c.name;
    EXPECT_EQ(v.MSBFirst, c.want.MSBFirst) << c.name;
    EXPECT_EQ(v.Red, c.want.Red) << c.name;
    EXPECT_EQ(v.Green, c.want.Green) << c.name;
    EXPECT_EQ(v.Bl, c.want.Bl) << c.name;
    EXPECT_EQ((*w)->d->depth, c.want.Depth) << c.name;
    // The server states its request limit in units of 4 bytes, and 24 bytes go to the PutImage
    // header. That leaves 65535 * 4 - 24 = 262116 bytes of pixel data for one request.
    EXPECT_EQ((*w)->d->maxRows, 65535 * 4 - 24) << c.name;
    if (c.want.Depth == 32) {
      // These are the 8 bits of a 32-bit pixel that none of the three colour masks covers. On a
      // parent with an alpha channel they have to be set for the picture to be opaque.
      EXPECT_EQ(v.Opaque(), 0xFF000000u);
    }
  }
}

TEST(NativeOpen, FailedAtomReplyLeavesItsAtomZero) {
  FakeX11Server server;
  server.FailNext("InternAtom", 0);  // the first reply, "_XEMBED", never comes
  auto w = MustOpenBackend(server, PassiveOptions());
  ASSERT_NE(w, nullptr);
  // A lost atom does not fail the opening. The atoms after it must still receive their own values,
  // so a missing reply may not shift the later ones by a place.
  EXPECT_EQ(w->d->atoms.embed, 0u);
  EXPECT_EQ(w->d->atoms.embedInfo, server.AtomByName("_XEMBED_INFO"));
  EXPECT_NE(w->d->atoms.paste, 0u);
  // WM_NAME is a predefined atom with a fixed number, so it does not depend on any reply.
  EXPECT_EQ(w->d->atoms.wmName, 39u);
}

// One way for opening to fail. The message is compared in full, and parentGone is checked in both
// directions, so an error wrongly turned into ErrParentGone fails as surely as one that was not
// turned into it.
struct OpenFailure {
  std::string name;
  bool passive;
  std::function<void(FakeX11Server&)> arrange;
  std::string message;
  bool parentGone;  // the error is ErrParentGone
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class NativeOpenFailure : public testing::TestWithParam<OpenFailure> {};

// Runs the same clean-up checks whatever step failed. Every case gets past the connection, so the
// log must end with the disconnect even when the window or its GC had already been made.
TEST_P(NativeOpenFailure, GivesTheErrorAndLeavesNothingOpen) {
  const OpenFailure& c = GetParam();
  FakeX11Server server;
  c.arrange(server);
  Options o = c.passive ? PassiveOptions() : DirectOptions();
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, o);
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().Message(), c.message);
  EXPECT_EQ(w.error().Is(ErrParentGone), c.parentGone);
  ExpectNothingLeft(server);
  const std::vector<std::string> names = server.Names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.back(), "Disconnect");
}

// The window is a direct child of the given root, so one argument sets both fields. An unknown
// root gives a parent on no known screen, while the other arguments spoil the visual, depth or
// class separately.
FakeWindow HostWindow(uint32_t root, uint32_t visual, uint8_t depth,
                      uint16_t windowClass = kX11ClassInputOutput) {
  FakeWindow w;
  w.parent = root;
  w.root = root;
  w.visual = visual;
  w.depth = depth;
  w.windowClass = windowClass;
  w.width = 800;
  w.height = 600;
  return w;
}

// The rows fix how server errors are mapped. For the parent queries and CreateWindow, codes as
// different as 2, 9 and 8 all mean that the parent is gone. For the later passive requests only a
// Window (3) or Drawable (9) error means that, and Alloc (11) comes through unchanged. In direct
// mode even the Drawable error from CreateGC is unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeOpenFailure,
    testing::Values(
        OpenFailure{"destroyed_parent", true,
                    [](FakeX11Server& s) { s.DestroyHostWindow(FakeX11Server::kParent); },
                    "native: parent window is gone", true},
        OpenFailure{"attributes_other_error", true,
                    [](FakeX11Server& s) { s.FailNext("GetWindowAttributes", 2); },
                    "native: parent window is gone", true},
        OpenFailure{"geometry_error", true, [](FakeX11Server& s) { s.FailNext("GetGeometry", 9); },
                    "native: parent window is gone", true},
        OpenFailure{"input_only_parent", true,
                    [](FakeX11Server& s) {
                      // The parent keeps its usual id and only its description differs. Depth 0 is
                      // what X reports for an InputOnly window, which cannot hold a child that
                      // shows pictures.
                      s.AddWindow(FakeX11Server::kParent,
                                  HostWindow(FakeX11Server::kRoot, FakeX11Server::kVisual24, 0,
                                             kX11ClassInputOnly));
                    },
                    "native: X11 parent is not an InputOutput window", false},
        OpenFailure{"screen_not_found", true,
                    [](FakeX11Server& s) {
                      // No screen of the fake has the root 0x999, while visual and depth are
                      // valid, so the lookup fails at the screen.
                      s.AddWindow(FakeX11Server::kParent,
                                  HostWindow(0x999, FakeX11Server::kVisual24, 24));
                    },
                    "native: X11 parent's screen not found", false},
        OpenFailure{"visual_unknown", true,
                    [](FakeX11Server& s) {
                      s.AddWindow(FakeX11Server::kParent,
                                  HostWindow(FakeX11Server::kRoot, 0x77, 24));
                    },
                    "native: X11 parent visual not found", false},
        OpenFailure{"visual_under_other_depth", true,
                    [](FakeX11Server& s) {
                      // This visual exists on the screen, but under depth 24. The search has to
                      // match the depth and the visual together, otherwise pixels would be laid
                      // out for the wrong depth.
                      s.AddWindow(FakeX11Server::kParent,
                                  HostWindow(FakeX11Server::kRoot, FakeX11Server::kVisual24, 32));
                    },
                    "native: X11 parent visual not found", false},
        OpenFailure{"pseudo_color", true,
                    [](FakeX11Server& s) {
                      s.AddWindow(
                          FakeX11Server::kParent,
                          HostWindow(FakeX11Server::kRoot, FakeX11Server::kVisualPseudo, 8));
                    },
                    "native: X11 visual is not TrueColor", false},
        OpenFailure{"no_pixmap_format", true,
                    [](FakeX11Server& s) {
                      auto& f = s.setup().pixmapFormats;
                      // The visual is still found, but nothing tells how many bits a pixel of
                      // depth 24 takes or how rows are padded, so no picture could be laid out.
                      std::erase_if(f, [](const X11PixmapFormat& p) { return p.depth == 24; });
                    },
                    "native: X11 depth has no pixmap format", false},
        OpenFailure{"no_more_ids", true, [](FakeX11Server& s) { s.ExhaustIds(); }, "EOF", false},
        OpenFailure{"create_window_error", true,
                    [](FakeX11Server& s) { s.FailNext("CreateWindow", 8); },
                    "native: parent window is gone", true},
        OpenFailure{"name_property_window_error", true,
                    [](FakeX11Server& s) { s.FailNext("ChangeProperty", 3); },
                    "native: parent window is gone", true},
        OpenFailure{"embed_property_other_error", true,
                    [](FakeX11Server& s) { s.FailNext("ChangeProperty", 11, 2); },
                    "x11: Alloc error (code 11) in request 18.0, resource 0x400001", false},
        OpenFailure{"gc_drawable_error", true, [](FakeX11Server& s) { s.FailNext("CreateGC", 9); },
                    "native: parent window is gone", true},
        OpenFailure{"gc_other_error", true, [](FakeX11Server& s) { s.FailNext("CreateGC", 11); },
                    "x11: Alloc error (code 11) in request 55.0, resource 0x400001", false},
        OpenFailure{"direct_keyboard_error", false,
                    [](FakeX11Server& s) { s.FailNext("GetKeyboardMapping", 2); },
                    "x11: Value error (code 2) in request 101.0, resource 0x0", false},
        OpenFailure{"direct_modifier_error", false,
                    [](FakeX11Server& s) { s.FailNext("GetModifierMapping", 0); }, "EOF", false},
        OpenFailure{"direct_gc_window_error_is_unchanged", false,
                    [](FakeX11Server& s) { s.FailNext("CreateGC", 9); },
                    "x11: Drawable error (code 9) in request 55.0, resource 0x400001", false}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

TEST(NativeOpen, DestroyedParentFailsAfterTheFirstQuery) {
  FakeX11Server server;
  server.DestroyHostWindow(FakeX11Server::kParent);
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
  ASSERT_FALSE(w.has_value());
  // GetGeometry is missing: the first failed query ends the opening at once, and only the closing
  // of the connection follows.
  EXPECT_THAT(server.Names(),
              ElementsAre("Connect", "GetWindowAttributes!", "Shutdown", "Disconnect"));
}

TEST(NativeOpen, DirectGCFailureDestroysTheWindow) {
  FakeX11Server server;
  server.FailNext("CreateGC", 11);
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, DirectOptions());
  ASSERT_FALSE(w.has_value());
  const std::vector<std::string> names = server.Names();
  // The child already exists when the GC fails, so the last five entries must include its
  // destruction and the round trip that confirms it, the same ending as a normal direct close.
  EXPECT_THAT(
      std::vector<std::string>(names.end() - 5, names.end()),
      ElementsAre("CreateGC!", "DestroyWindow", "GetInputFocus!", "Shutdown", "Disconnect"));
}

// ---------------------------------------------------------------------------
// Presentation and resizing

TEST(NativePresent, PassiveFrameBecomesTheBackgroundInOneStrip) {
  FakeX11Server server;
  auto w = MustOpenBackend(server, PassiveOptions());
  ASSERT_NE(w, nullptr);
  // The log also holds the requests made while opening. Everything from this index on belongs to
  // the call under test.
  const size_t mark = server.LogSize();
  const RGBAImage img = Picture(374, 79);
  ASSERT_TRUE(w->present(img, img.Bounds).has_value());
  // The order keeps a half-made picture off the screen. The pixmap is filled before it becomes the
  // background, and the size is set before the window is mapped. ClearArea then repaints the
  // window from the new background. The pixmap can be freed at the end because the server keeps
  // its contents for as long as the window uses them.
  EXPECT_THAT(server.NamesSince(mark),
              ElementsAre("CreatePixmap!", "PutImage!", "ChangeWindowAttributes!",
                          "ConfigureWindow!", "MapWindow!", "ClearArea!", "FreePixmap!"));
  const std::vector<FakeRequest> log = server.Log();
  const FakeRequest& create = log[mark];
  EXPECT_EQ(create.target, w->id);
  const int64_t pixmap = create.args[1];
  // The arguments are depth, the new pixmap's id, width and height. The id is read from the
  // request itself, which is why it is compared with the later requests rather than with a
  // constant.
  EXPECT_THAT(create.args, ElementsAre(24, pixmap, 374, 79));
  const FakeRequest& put = log[mark + 1];
  EXPECT_EQ(put.target, static_cast<uint32_t>(pixmap));
  EXPECT_THAT(put.args, ElementsAre(2, w->gc, 374, 79, 0, 0, 0, 24));
  // A row takes 374 * 4 = 1496 bytes, so the picture has 118184 bytes. That is below the limit of
  // 262116, hence a single strip.
  EXPECT_EQ(put.dataSize, 1496u * 79u);
  EXPECT_THAT(log[mark + 2].args, ElementsAre(1, pixmap));
  // The mask 12 is 4 | 8, width and height, so the request leaves the window's position alone.
  EXPECT_THAT(log[mark + 3].args, ElementsAre(12, 374, 79));
  // In X a ClearArea with width and height 0 reaches to the window's right and bottom edges, so
  // starting from (0, 0) it repaints all of it.
  EXPECT_THAT(log[mark + 5].args, ElementsAre(0, 0, 0, 0, 0));
  EXPECT_EQ(log[mark + 6].target, static_cast<uint32_t>(pixmap));
  EXPECT_TRUE(server.LivePixmaps().empty());
  EXPECT_TRUE(server.WindowById(w->id)->mapped);
  EXPECT_TRUE(w->frameOK);

  // The frame holds the converted picture: B, G, R, 0 on this visual.
  const uint8_t* px = w->frame.data() + 5 * 1496 + 4 * 7;
  // The address is that of column 7 in row 5, with 4 bytes per pixel, so blue is 7 ^ 5 = 2. Blue
  // comes first because the red mask is the highest and the server takes the least significant
  // byte first.
  EXPECT_EQ(px[0], 7 ^ 5);
  EXPECT_EQ(px[1], 5);
  EXPECT_EQ(px[2], 7);
  EXPECT_EQ(px[3], 0);
}

TEST(NativePresent, TwiceTheSizeGoesInTwoStrips) {
  FakeX11Server server;
  auto w = MustOpenBackend(server, PassiveOptions(748, 158));
  ASSERT_NE(w, nullptr);
  const RGBAImage img = Picture(748, 158);
  ASSERT_TRUE(w->present(img, img.Bounds).has_value());
  const std::vector<FakeRequest> puts = Named(server.Log(), "PutImage");
  // A row takes 748 * 4 = 2992 bytes, and 262116 / 2992 gives 87 whole rows, as 88 would need
  // 263296 bytes. The remaining 158 - 87 = 71 rows go in a second request that starts at row 87.
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].args[3], 87);  // height
  EXPECT_EQ(puts[0].args[5], 0);   // dst y
  EXPECT_EQ(puts[0].dataSize, 87u * 2992u);
  EXPECT_EQ(puts[1].args[3], 71);
  EXPECT_EQ(puts[1].args[5], 87);
  EXPECT_EQ(puts[1].dataSize, 71u * 2992u);
}

TEST(NativePresent, SmallestRequestLimitBoundsTheRowWidth) {
  // With a limit of 4096 units a request holds 4096 * 4 - 24 = 16360 bytes of pixels. A row of
  // 4090 pixels fills that exactly, while 4091 pixels need 16364 bytes. Rows are not split, so the
  // wider window cannot be served at all.
  for (const int32_t width : {4090, 4091}) {
    FakeX11Server server;
    server.setup().maximumRequestLength = 4096;
    auto w = MustOpenBackend(server, PassiveOptions(width, 3));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->d->maxRows, 16360);
    const size_t mark = server.LogSize();
    const base::Status st = w->present(Picture(width, 3), Rectangle{0, 0, width, 3});
    if (width == 4090) {
      ASSERT_TRUE(st.has_value()) << st.error().Message();
      EXPECT_EQ(Named(server.Log(), "PutImage").size(), 3u);  // one row each
    } else {
      ASSERT_FALSE(st.has_value());
      EXPECT_EQ(st.error().Message(), "native: X11 frame row exceeds request size");
      // The refusal comes before any request is sent, so there is no pixmap that would have to be
      // freed.
      EXPECT_EQ(server.LogSize(), mark);
    }
  }
}

TEST(NativePresent, ChangedRectangleConvertsOnlyItsRows) {
  FakeX11Server server;
  auto w = MustOpenBackend(server, PassiveOptions(8, 6));
  ASSERT_NE(w, nullptr);
  RGBAImage img = Picture(8, 6);
  ASSERT_TRUE(w->present(img, img.Bounds).has_value());
  const std::vector<uint8_t> before = w->frame;
  const uint8_t* oldData = w->frame.data();

  // Change every pixel, but report only rows 2 and 3 as changed.
  for (uint8_t& b : img.Pix) b = static_cast<uint8_t>(b + 100);
  const size_t mark = server.LogSize();
  // The rectangle's upper bounds are exclusive: y runs from 2 up to but not including 4. Adding
  // 100 altered every byte of the image, so a converted row is certain to differ from its old
  // content.
  ASSERT_TRUE(w->present(img, Rectangle{1, 2, 3, 4}).has_value());
  // An unchanged address shows that the buffer was reused. A new buffer would have no old rows to
  // keep, and all of them would need converting.
  EXPECT_EQ(w->frame.data(), oldData);  // the frame is kept
  const int64_t stride = 32;
  for (int64_t y = 0; y < 6; ++y) {
    const bool changed = y == 2 || y == 3;
    const bool same = std::equal(before.begin() + y * stride, before.begin() + (y + 1) * stride,
                                 w->frame.begin() + y * stride);
    EXPECT_EQ(same, !changed) << "row " << y;
  }
  // Passive mode still uploads the whole frame.
  const std::vector<FakeRequest> log = server.Log();
  const std::vector<FakeRequest> puts =
      Named(std::vector<FakeRequest>(log.begin() + static_cast<std::ptrdiff_t>(mark), log.end()),
            "PutImage");
  ASSERT_EQ(puts.size(), 1u);
  // The height is that of the whole frame. Each passive picture goes into a new pixmap, so sending
  // only the changed rows would leave the others undefined.
  EXPECT_EQ(puts[0].args[3], 6);

  // The image's own bounds mean everything.
  ASSERT_TRUE(w->present(img, img.Bounds).has_value());
  std::vector<uint8_t> full(w->frame.size());
  // The reference is made by the converter itself, called for rows 0 to 6. The comparison
  // therefore proves that every row was refreshed, while the byte layout is checked in the first
  // presentation test.
  ASSERT_TRUE(w->d->visual.Convert(full, img, 8, 6, 0, 6).has_value());
  EXPECT_EQ(w->frame, full);
}

TEST(NativePresent, ImageOfAnotherSizeIsScaledAndConvertedWhole) {
  FakeX11Server server;
  auto w = MustOpenBackend(server, PassiveOptions(8, 6));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->present(Picture(8, 6), Rectangle{0, 0, 8, 6}).has_value());
  const RGBAImage big = Picture(16, 12);
  // The 1 by 1 rectangle is in image coordinates and does not fit a frame of another size, so it
  // must not limit the conversion. Frame pixel (7, 5) is expected to hold red 14 and green 10, the
  // position it was read from.
  ASSERT_TRUE(w->present(big, Rectangle{0, 0, 1, 1}).has_value());
  // Frame pixel (x, y) is source pixel (2x, 2y).
  for (int64_t y = 0; y < 6; ++y) {
    for (int64_t x = 0; x < 8; ++x) {
      const uint8_t* px = w->frame.data() + y * 32 + 4 * x;
      EXPECT_EQ(px[2], 2 * x);
      EXPECT_EQ(px[1], 2 * y);
    }
  }
}

TEST(NativePresent, DirectModeUploadsOnlyTheChangedRowsIntoTheWindow) {
  FakeX11Server server;
  Options o = DirectOptions();
  o.Size = Size{8, 6};
  auto w = MustOpenBackend(server, o);
  ASSERT_NE(w, nullptr);
  RGBAImage img = Picture(8, 6);
  size_t mark = server.LogSize();
  ASSERT_TRUE(w->present(img, img.Bounds).has_value());
  // No pixmap and no MapWindow are needed: direct mode draws into the window itself, which was
  // mapped while opening.
  EXPECT_THAT(server.NamesSince(mark), ElementsAre("PutImage"));
  mark = server.LogSize();
  ASSERT_TRUE(w->present(img, Rectangle{0, 2, 8, 5}).has_value());
  EXPECT_THAT(server.NamesSince(mark), ElementsAre("PutImage"));
  const FakeRequest put = server.Log().back();
  EXPECT_EQ(put.target, w->id);
  // Rows 2, 3 and 4 lie inside the rectangle because its lower edge, 5, is exclusive. The window
  // still shows the other rows, so 3 * 32 = 96 bytes are enough.
  EXPECT_EQ(put.args[3], 3);  // rows 2 to 4
  EXPECT_EQ(put.args[5], 2);
  EXPECT_EQ(put.dataSize, 3u * 32u);
}

TEST(NativePresent, ResizeKeepsOrInvalidatesTheFrame) {
  FakeX11Server server;
  auto w = MustOpenBackend(server, PassiveOptions(8, 6));
  ASSERT_NE(w, nullptr);
  const RGBAImage img = Picture(8, 6);
  ASSERT_TRUE(w->present(img, img.Bounds).has_value());

  size_t mark = server.LogSize();
  ASSERT_TRUE(w->resize(Size{8, 6}).has_value());
  // Even an unchanged size costs one query, which is how passive mode notices here that the host
  // has destroyed the window. The converted frame stays valid, so the next picture may still
  // update just a band.
  EXPECT_THAT(server.NamesSince(mark), ElementsAre("GetWindowAttributes!"));
  EXPECT_TRUE(w->frameOK);

  mark = server.LogSize();
  ASSERT_TRUE(w->resize(Size{12, 9}).has_value());
  EXPECT_THAT(server.NamesSince(mark), ElementsAre("GetWindowAttributes!"));
  // The old frame has the wrong row length for the new size, so its rows cannot be reused.
  EXPECT_FALSE(w->frameOK);
  EXPECT_EQ(server.WindowById(w->id)->width, 8);  // only at the next picture

  // A band is ignored now: the frame is new and converted whole.
  ASSERT_TRUE(w->present(img, Rectangle{0, 1, 8, 2}).has_value());
  EXPECT_EQ(w->frame.size(), 48u * 9u);
  EXPECT_EQ(server.WindowById(w->id)->width, 12);
  EXPECT_EQ(server.WindowById(w->id)->height, 9);
  // Nearest neighbour rounds down: 11 * 8 / 12 is 7 and 8 * 6 / 9 is 5. Offset 2 is red, which
  // carries the source x, and offset 1 is green, which carries the source y.
  EXPECT_EQ(w->frame[8 * 48 + 4 * 11 + 2], 7);  // frame (11, 8) reads source (7, 5)
  EXPECT_EQ(w->frame[8 * 48 + 4 * 11 + 1], 5);

  // Direct mode configures the window at once.
  FakeX11Server direct;
  Options o = DirectOptions();
  auto dw = MustOpenBackend(direct, o);
  ASSERT_NE(dw, nullptr);
  mark = direct.LogSize();
  ASSERT_TRUE(dw->resize(Size{400, 90}).has_value());
  EXPECT_THAT(direct.NamesSince(mark), ElementsAre("ConfigureWindow"));
  EXPECT_THAT(direct.Log().back().args, ElementsAre(12, 400, 90));
}

// One failing request during a passive presentation. pixmapMade is false just where CreatePixmap
// itself fails: then there is nothing to free, and that request has to be the last one in the log.
struct PresentFailure {
  std::string name;
  std::string request;
  uint8_t code;
  bool parentGone;  // the error is ErrParentGone and the window is dead
  bool pixmapMade;
};

void PrintTo(const PresentFailure& c, std::ostream* os) { *os << c.name; }

class NativePresentFailure : public testing::TestWithParam<PresentFailure> {};

TEST_P(NativePresentFailure, FreesThePixmapAndLeavesTheFrameInvalid) {
  const PresentFailure& c = GetParam();
  FakeX11Server server;
  // This size needs two strips, so a failing PutImage leaves a second upload whose result is still
  // outstanding when the error is found.
  auto w = MustOpenBackend(server, PassiveOptions(748, 158));
  ASSERT_NE(w, nullptr);
  server.FailNext(c.request, c.code);
  const RGBAImage img = Picture(748, 158);
  const size_t mark = server.LogSize();
  const base::Status st = w->present(img, img.Bounds);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Is(ErrParentGone), c.parentGone) << st.error().Message();
  if (!c.parentGone) {
    EXPECT_TRUE(st.error().Message().starts_with("x11: ")) << st.error().Message();
  }
  // A window marked dead refuses later calls without sending anything, so only errors that prove
  // the window gone may set the flag. Any other error must leave it usable.
  EXPECT_EQ(w->dead, c.parentGone);
  EXPECT_FALSE(w->frameOK);
  EXPECT_TRUE(server.LivePixmaps().empty());
  const std::vector<std::string> names = server.NamesSince(mark);
  EXPECT_EQ(names.back(), c.pixmapMade ? "FreePixmap!" : "CreatePixmap!");
  if (c.request == "PutImage") {
    // Both strips go out before the first result is read.
    EXPECT_THAT(std::vector<std::string>(names.begin(), names.begin() + 3),
                ElementsAre("CreatePixmap!", "PutImage!", "PutImage!"));
    // The four entries are the pixmap, the two strips and the release. After a failed upload the
    // pixmap must not become the background, or an incomplete picture would be shown.
    EXPECT_EQ(names.size(), 4u);
  }
  if (!c.parentGone) {
    // The next picture converts everything again and succeeds.
    ASSERT_TRUE(w->present(img, Rectangle{0, 0, 1, 1}).has_value());
    EXPECT_TRUE(w->frameOK);
  }
}

// What matters is which resource a request names. CreatePixmap names the window, so its Drawable
// error means that the window is gone. PutImage names the pixmap, so the same code 9 comes through
// unchanged. Likewise ChangeWindowAttributes tells a bad window (3) from a bad pixmap (4).
INSTANTIATE_TEST_SUITE_P(
    Cases, NativePresentFailure,
    testing::Values(PresentFailure{"create_pixmap_drawable", "CreatePixmap", 9, true, false},
                    PresentFailure{"create_pixmap_alloc", "CreatePixmap", 11, false, false},
                    PresentFailure{"put_image_drawable_unchanged", "PutImage", 9, false, true},
                    PresentFailure{"put_image_length", "PutImage", 16, false, true},
                    PresentFailure{"background_window", "ChangeWindowAttributes", 3, true, true},
                    PresentFailure{"background_pixmap", "ChangeWindowAttributes", 4, false, true},
                    PresentFailure{"configure_window", "ConfigureWindow", 3, true, true},
                    PresentFailure{"map_window", "MapWindow", 3, true, true},
                    PresentFailure{"map_drawable", "MapWindow", 9, true, true},
                    PresentFailure{"clear_area", "ClearArea", 3, true, true},
                    PresentFailure{"clear_area_value", "ClearArea", 2, false, true}),
    [](const testing::TestParamInfo<PresentFailure>& info) { return info.param.name; });

TEST(NativePresent, ConvertErrorsSendNothing) {
  FakeX11Server server;
  auto w = MustOpenBackend(server, PassiveOptions(8, 6));
  ASSERT_NE(w, nullptr);
  RGBAImage broken = Picture(8, 6);
  // The picture needs 8 * 6 * 4 = 192 bytes, so 10 are too few for its declared bounds and stride.
  broken.Pix.resize(10);
  base::Status st = w->present(broken, broken.Bounds);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "pixfmt: invalid source image");
  const RGBAImage img = Picture(8, 6);
  st = w->present(img, Rectangle{0, -1, 8, 2});  // a band above the image
  ASSERT_TRUE(st.has_value());                   // the frame was not valid: all rows
  // The same call as before now fails. The previous one made the frame valid, so this time the
  // band is used, and its first row, -1, lies outside the frame.
  st = w->present(img, Rectangle{0, -1, 8, 2});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "pixfmt: destination too small");
  w->d->visual.BitsPerPixel = 4;
  st = w->present(img, img.Bounds);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(pixfmt::ErrFormat));
  // Four pictures were presented and one was converted, so a single upload proves that the three
  // failures stopped before reaching the server.
  EXPECT_EQ(Named(server.Log(), "PutImage").size(), 1u);
}

TEST(NativeWindow, HostDestroyingTheParentEndsTheWindow) {
  FakeX11Server server;
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
  ASSERT_TRUE(w.has_value());
  Window& win = **w;
  const RGBAImage img = Picture(374, 79);
  ASSERT_TRUE(win.Present(img).has_value());
  EXPECT_TRUE(win.Alive());

  server.DestroyHostWindow(FakeX11Server::kParent);
  const size_t mark = server.LogSize();
  EXPECT_FALSE(win.Alive());
  EXPECT_THAT(server.NamesSince(mark), ElementsAre("GetWindowAttributes!"));

  base::Status st = win.Present(img);
  ASSERT_FALSE(st.has_value());
  // The server reports an ordinary X error here; the caller gets the fixed sentinel instead and
  // can tell a vanished host from other failures without reading texts.
  EXPECT_TRUE(st.error().Is(ErrParentGone));
  EXPECT_EQ(st.error().Message(), "native: parent window is gone");

  // From now on nothing is sent.
  const size_t dead = server.LogSize();
  // All three operations are tried because each has to consult the dead flag on its own before
  // sending anything.
  EXPECT_TRUE(win.Present(img).error().Is(ErrParentGone));
  EXPECT_TRUE(win.Resize(Size{374, 79}).error().Is(ErrParentGone));
  EXPECT_FALSE(win.Alive());
  EXPECT_EQ(server.LogSize(), dead);

  // Closing sends no DestroyWindow and still closes the connection.
  win.Close();
  EXPECT_THAT(server.NamesSince(dead), ElementsAre("Shutdown", "Disconnect"));
  ExpectNothingLeft(server);
}

TEST(NativeWindow, PassiveResizeFindsTheWindowGone) {
  FakeX11Server server;
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
  ASSERT_TRUE(w.has_value());
  server.DestroyHostWindow(FakeX11Server::kParent);
  base::Status st = (*w)->Resize(Size{561, 119});
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrParentGone));
  const size_t mark = server.LogSize();
  EXPECT_TRUE((*w)->Present(Picture(374, 79)).error().Is(ErrParentGone));
  // The failed Resize alone was enough to mark the window dead: this Present is the first one, and
  // it is refused without a request.
  EXPECT_EQ(server.LogSize(), mark);

  // Another error of the query is returned as it is and the window lives on.
  FakeX11Server other;
  auto w2 = openWith(other.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
  ASSERT_TRUE(w2.has_value());
  // While opening, any failure of this query counts as a missing parent. For a window that is
  // already open, code 11 says nothing about its existence, so it must neither become
  // ErrParentGone nor stop the next Resize from working.
  other.FailNext("GetWindowAttributes", 11);
  st = (*w2)->Resize(Size{561, 119});
  ASSERT_FALSE(st.has_value());
  EXPECT_FALSE(st.error().Is(ErrParentGone));
  EXPECT_TRUE((*w2)->Resize(Size{561, 119}).has_value());
}

TEST(NativeWindow, ClosedWindowAndBadSizes) {
  FakeX11Server server;
  auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
  ASSERT_TRUE(w.has_value());
  Window& win = **w;
  for (const Size bad : {Size{0, 79}, Size{374, 0}, Size{-3, 79}, Size{374, -1}, Size{65536, 79},
                         Size{374, 65536}}) {
    base::Status st = win.Resize(bad);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().Message(), "native: invalid size");
  }
  win.Close();
  const size_t mark = server.LogSize();
  win.Close();
  EXPECT_EQ(server.LogSize(), mark);
  EXPECT_EQ(Named(server.Log(), "DestroyWindow").size(), 1u);
  EXPECT_TRUE(win.Resize(Size{374, 79}).error().Is(ErrClosed));
  // The size is invalid as well, so the message shows which test comes first: a closed window
  // reports that it is closed, whatever the arguments are.
  EXPECT_EQ(win.Resize(Size{0, 0}).error().Message(), "native: window closed");
  EXPECT_TRUE(win.Present(Picture(2, 2)).error().Is(ErrClosed));
  EXPECT_FALSE(win.Alive());
  EXPECT_EQ(server.LogSize(), mark);
  ExpectNothingLeft(server);
}

TEST(NativeWindow, DestroyingTheHandleClosesTheWindowAndKeepsTheHandler) {
  FakeX11Server server;
  auto handler = std::make_shared<EventHandler>();
  Options o = PassiveOptions();
  o.Handler = handler;
  {
    // The handle lives only in this block, so leaving it is what closes the window. No Close is
    // called, and the destructor alone has to produce the DestroyWindow and end the connection.
    auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, o);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ((*w)->Handler(), handler);
    EXPECT_EQ(server.OpenConnections(), 1);
  }
  EXPECT_EQ(Named(server.Log(), "DestroyWindow").size(), 1u);
  ExpectNothingLeft(server);
}

// ---------------------------------------------------------------------------
// Keyboard map (direct mode)

TEST(NativeKeymap, ModifierScanFindsLocksNumLockAndModeSwitch) {
  x11Keymap keymap;
  keymap.minKeycode = 8;
  // With two keysyms per keycode, the row of keycode k starts at (k - 8) * 2, so keycode 10 has
  // entries 4 and 5. The ten entries cover keycodes 8 to 12 and no others.
  keymap.perCode = 2;
  // keycode 8: Caps_Lock; 9: Shift_Lock; 10: Num_Lock in column 1;
  // 11: Mode_switch; 12: 'a'.
  keymap.syms = {0xFFE5, 0, 0xFFE6, 0, 0x61, 0xFF7F, 0xFF7E, 0, 0x61, 0x41};
  X11ModifierMapping mapping;
  // The table has eight rows, one for each modifier, and a row's index is the number of its mask
  // bit. Mod2 is row 4 and gives 1 << 4; Mod5 is row 7 and gives 1 << 7. A 0 is an empty slot.
  mapping.keycodesPerModifier = 2;
  mapping.keycodes = {
      50, 0,    // Shift
      8,  9,    // Lock: both
      37, 0,    // Control
      12, 0,    // Mod1
      10, 0,    // Mod2: Num_Lock
      11, 0,    // Mod3: Mode_switch
      3,  200,  // Mod4: below the minimum, outside the table
      11, 0,    // Mod5: Mode_switch again (the later wins)
  };
  // A leftover value shows that the scan replaces the old result instead of adding bits to it;
  // otherwise the expected 1 << 4 would come out as 0x55.
  keymap.numLock = 0x55;
  setModifiers(keymap, mapping);
  EXPECT_TRUE(keymap.lockIsCaps);
  EXPECT_TRUE(keymap.lockIsShift);
  EXPECT_EQ(keymap.numLock, 1 << 4);
  // Mode_switch is also in row 5. The result is the bit of row 7 alone, not both bits combined.
  EXPECT_EQ(keymap.modeSwitch, 1 << 7);

  // Locks outside the Lock row and Num_Lock in the Shift row count for
  // nothing; a short modifier table is read as far as it goes.
  X11ModifierMapping elsewhere;
  elsewhere.keycodesPerModifier = 1;
  // The rows are Shift with Num_Lock, Lock with a plain letter and Control with Caps_Lock; the
  // other five are missing. The flags set by the first scan must be cleared as well.
  elsewhere.keycodes = {10, 12, 8};
  setModifiers(keymap, elsewhere);
  EXPECT_FALSE(keymap.lockIsCaps);
  EXPECT_FALSE(keymap.lockIsShift);
  EXPECT_EQ(keymap.numLock, 0);
  EXPECT_EQ(keymap.modeSwitch, 0);
}

TEST(NativeKeymap, DirectOpenLoadsTheMaps) {
  FakeX11Server server;
  X11KeyboardMapping kb;
  kb.keysymsPerKeycode = 1;
  kb.keysyms.assign(248, 0);
  // The table starts at keycode 8, so keycode 77 is entry 69. It is also the fifth entry of the
  // modifier table below, row 4, which gives the expected 1 << 4.
  kb.keysyms[77 - 8] = 0xFF7F;  // Num_Lock on keycode 77
  X11ModifierMapping mods;
  mods.keycodesPerModifier = 1;
  mods.keycodes = {0, 0, 0, 0, 77, 0, 0, 0};
  server.SetKeyboard(kb, mods);
  auto w = MustOpenBackend(server, DirectOptions());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->d->keymap.minKeycode, 8);
  EXPECT_EQ(w->d->keymap.perCode, 1);
  EXPECT_EQ(w->d->keymap.syms.size(), 248u);
  EXPECT_EQ(w->d->keymap.numLock, 1 << 4);
}

// ---------------------------------------------------------------------------
// Drain task

TEST(NativeDrainConcurrent, CloseNeverDisconnectsUnderTheBlockedTask) {
  FakeX11Server server;
  // Presenting in every second round and yielding in every third varies how far the background
  // task has got when Close is called, so the rounds meet it at different points.
  for (int i = 0; i < 50; ++i) {
    auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
    ASSERT_TRUE(w.has_value());
    if (i % 2 == 0) {
      ASSERT_TRUE((*w)->Present(Picture(374, 79)).has_value());
    }
    if (i % 3 == 0) std::this_thread::yield();
    (*w)->Close();
    (*w)->Close();
  }
  ExpectNothingLeft(server);
  const std::vector<std::string> names = server.Names();
  // Every connection ends with its shutdown and then its disconnect.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "Disconnect") {
      ASSERT_GT(i, 0u);
      // The shutdown lets a blocked read return while the connection still exists. Freeing the
      // connection first would pull it away from under the task that is reading from it.
      EXPECT_EQ(names[i - 1], "Shutdown");
    }
  }
}

TEST(NativeDrainConcurrent, FailedOpensEndTheirTask) {
  FakeX11Server server;
  for (int i = 0; i < 20; ++i) {
    // The failure is armed anew in each round. CreateGC is the last request of a passive opening,
    // so the window and its properties already exist when it fails, and the clean-up has the most
    // to undo.
    server.FailNext("CreateGC", 11);
    auto w = openWith(server.Dialer(), kX11EmbedWindowID, FakeX11Server::kParent, PassiveOptions());
    ASSERT_FALSE(w.has_value());
  }
  ExpectNothingLeft(server);
}

}  // namespace
}  // namespace velmor::ui::native
