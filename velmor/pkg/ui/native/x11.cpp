/*
 * Embeds a child X11 window in a host's window and shows RGBA pictures in it. Opening dials a
 * connection, reads the parent's visual and depth, creates the child and attaches it to a Window
 * as its backend. Presenting converts the picture into a frame buffer kept in the server's pixel
 * layout, then uploads changed rows straight to the window (direct mode) or installs the frame as
 * the window background (passive mode). The dead flag guards the connection: close() frees it, so
 * the other backend operations test the flag before they use it.
 */
#include "velmor/pkg/ui/native/x11.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "base/format.h"

namespace velmor::ui::native {
namespace {

// Requests that name the window as a window fail with a Window error, while those that take it as
// a drawable, such as CreatePixmap and CreateGC, fail with a Drawable error. Both therefore count
// as the window being gone.
bool windowGone(const base::Error& err) { return err.Is(ErrX11Window) || err.Is(ErrX11Drawable); }

}  // namespace

// ---------------------------------------------------------------------------
// Display

void x11Display::startDrain() {
  // The thread captures the raw connection pointer, not the display, so the connection must
  // outlive the thread. closeConn() keeps that rule by joining before it resets conn.
  X11Conn* c = conn.get();
  drain = std::thread([c] {
    while (c->WaitForEvent()) {
    }
  });
}

void x11Display::closeConn() {
  // A null conn means an earlier call has done the work. This is the normal case when the
  // destructor runs after x11Window::close().
  if (!conn) return;
  // Never disconnect under a blocked reader: end the traffic first, let the
  // drain task see the end, then free the connection.
  conn->Shutdown();
  // In direct mode startDrain() was not called, so there is no thread to join.
  if (drain.joinable()) drain.join();
  conn.reset();
}

base::Status findVisual(x11Display& d, const X11Screen& screen, const X11Setup& setup,
                        uint32_t visualId, uint8_t depth) {
  const X11VisualType* found = nullptr;
  for (const X11Depth& entry : screen.depths) {
    // The same visual id may be valid under more than one depth, so the search accepts it only
    // under the parent's own depth.
    if (entry.depth != depth) continue;
    for (const X11VisualType& v : entry.visuals) {
      if (v.id == visualId) {
        found = &v;
        break;
      }
    }
    if (found != nullptr) break;
  }
  if (found == nullptr) {
    return base::Unexpected(base::Error::New("native: X11 parent visual not found"));
  }
  // TrueColor pixels can be computed from the red, green and blue masks alone. Classes that go
  // through a colormap would need a lookup that the conversion has no data for.
  if (found->visualClass != kX11VisualTrueColor) {
    return base::Unexpected(base::Error::New("native: X11 visual is not TrueColor"));
  }
  // Resetting the whole layout first matters for the BitsPerPixel test below: a zero there means
  // that no listed pixmap format supplied a value for this depth.
  d.visual = pixfmt::Visual{};
  d.visual.Depth = depth;
  d.visual.MSBFirst = setup.imageByteOrder == kX11ByteOrderMSBFirst;
  d.visual.Red = found->red;
  d.visual.Green = found->green;
  d.visual.Bl = found->blue;
  d.depth = depth;
  for (const X11PixmapFormat& f : setup.pixmapFormats) {
    if (f.depth == depth) {
      d.visual.BitsPerPixel = f.bitsPerPixel;
      d.visual.ScanlinePad = f.scanlinePad;
    }
  }
  if (d.visual.BitsPerPixel == 0) {
    return base::Unexpected(base::Error::New("native: X11 depth has no pixmap format"));
  }
  return base::OkStatus();
}

void internAtoms(x11Display& d) {
  static constexpr std::array<std::string_view, 5> kNames = {"_XEMBED", "_XEMBED_INFO", "CLIPBOARD",
                                                             "UTF8_STRING", "VELMOR_NATIVE_PASTE"};
  // The slots pair with kNames by index, so a new atom needs an entry at the same position in both
  // arrays and a larger size in all three.
  std::array<uint32_t*, 5> slots = {&d.atoms.embed, &d.atoms.embedInfo, &d.atoms.clipboard,
                                    &d.atoms.utf8, &d.atoms.paste};
  std::array<Cookie, 5> cookies;
  // Sending the five requests before reading a reply costs about one round trip instead of five.
  for (size_t i = 0; i < kNames.size(); ++i) cookies[i] = d.conn->InternAtom(false, kNames[i]);
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (auto atom = d.conn->InternAtomReply(cookies[i])) *slots[i] = *atom;
  }
  d.atoms.wmName = kAtomWMName;
}

base::Status loadKeymap(x11Display& d) {
  const X11Setup& setup = d.conn->Setup();
  // Both ends of the keycode range are included: 8 to 255 gives 255 - 8 + 1 = 248 codes. The
  // subtraction is done in int, and a reversed range is clamped to 0 before the narrowing cast so
  // that it can't wrap to a large count.
  const int count = int{setup.maxKeycode} - int{setup.minKeycode} + 1;
  auto mapping =
      d.conn->GetKeyboardMapping(setup.minKeycode, static_cast<uint8_t>(std::max(count, 0)));
  if (!mapping) return base::Unexpected(mapping.error());
  d.keymap.minKeycode = setup.minKeycode;
  d.keymap.perCode = mapping->keysymsPerKeycode;
  d.keymap.syms = std::move(mapping->keysyms);
  // The modifier map lists keycodes, not keysyms, so the keyboard map has to be in place before
  // setModifiers() can translate them.
  auto modifiers = d.conn->GetModifierMapping();
  if (!modifiers) return base::Unexpected(modifiers.error());
  setModifiers(d.keymap, *modifiers);
  return base::OkStatus();
}

void setModifiers(x11Keymap& keymap, const X11ModifierMapping& mapping) {
  // Clearing the results first lets the function run again on a keymap that already holds masks
  // from an older mapping.
  keymap.numLock = 0;
  keymap.modeSwitch = 0;
  keymap.lockIsCaps = false;
  keymap.lockIsShift = false;
  const size_t per = mapping.keycodesPerModifier;
  // The mapping is a flat table of eight rows, one per modifier bit, with keycodesPerModifier
  // entries in a row. With 4 per row, modifier 4 occupies entries 16 to 19, and a Num_Lock found
  // there gives the mask 1 << 4 = 16.
  for (size_t m = 0; m < 8; ++m) {
    for (size_t k = 0; k < per; ++k) {
      const size_t at = m * per + k;
      if (at >= mapping.keycodes.size()) break;
      const int64_t keycode = mapping.keycodes[at];
      // Keycode 0 marks an unused entry in the row.
      if (keycode == 0) continue;
      for (int64_t c = 0; c < keymap.perCode; ++c) {
        uint32_t sym = 0;
        if (keycode >= keymap.minKeycode) {
          // Keysyms are stored keycode by keycode. With minKeycode 8 and perCode 7, keycode 77
          // starts at (77 - 8) * 7 = 483. An index outside the table leaves sym at 0, which
          // matches none of the keysyms below.
          const int64_t index = (keycode - keymap.minKeycode) * keymap.perCode + c;
          if (index < static_cast<int64_t>(keymap.syms.size())) {
            sym = keymap.syms[static_cast<size_t>(index)];
          }
        }
        // Row 1 is the Lock modifier, whose meaning depends on the keysym bound to it. Num_Lock
        // and Mode_switch have no fixed row, so they are looked for in Mod1 to Mod5, rows 3 to 7;
        // Shift and Control are passed over.
        if (m == 1) {
          if (sym == kKeysymCapsLock) keymap.lockIsCaps = true;
          if (sym == kKeysymShiftLock) keymap.lockIsShift = true;
        } else if (m >= 3) {
          if (sym == kKeysymNumLock) keymap.numLock = static_cast<uint16_t>(1u << m);
          if (sym == kKeysymModeSwitch) keymap.modeSwitch = static_cast<uint16_t>(1u << m);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Window: requests on the child

base::Error x11Window::childError(base::Error err) {
  if (windowGone(err)) {
    dead = true;
    return ErrParentGone;
  }
  return err;
}

base::Status x11Window::setProperty(uint32_t property, uint32_t type, uint8_t format,
                                    uint32_t count, std::span<const uint8_t> data) {
  // Direct mode sends the request without waiting, so success here means only that it was issued.
  // Passive mode waits for the server's verdict and can report that the window is gone.
  if (!passive) {
    d->conn->ChangeProperty(Send::kUnchecked, kX11PropModeReplace, id, property, type, format,
                            count, data);
    return base::OkStatus();
  }
  const Cookie c = d->conn->ChangeProperty(Send::kChecked, kX11PropModeReplace, id, property, type,
                                           format, count, data);
  if (auto st = d->conn->Check(c); !st) return base::Unexpected(childError(st.error()));
  return base::OkStatus();
}

base::Status x11Window::makeGC() {
  auto gid = d->conn->GenerateId();
  if (!gid) return base::Unexpected(gid.error());
  gc = *gid;
  // The value 0 turns graphics exposures off, so copies made with this context produce no such
  // events.
  const uint32_t values[] = {0};
  return d->conn->Check(d->conn->CreateGC(Send::kChecked, gc, id, kGCGraphicsExposures, values));
}

bool x11Window::alive() {
  if (dead) return false;
  // This asks the server and treats any error as not alive, but it does not set dead. That is left
  // to the operations that recognise a window error.
  return d->conn->GetWindowAttributes(id).has_value();
}

void x11Window::close() {
  if (!dead && d->conn) {
    // Both branches make a round trip before the connection is shut down, so the server has
    // handled the destroy request by then. The checked request brings its own; the unchecked one
    // relies on the focus query behind it.
    if (passive) {
      (void)d->conn->Check(d->conn->DestroyWindow(Send::kChecked, id));
    } else {
      d->conn->DestroyWindow(Send::kUnchecked, id);
      (void)d->conn->GetInputFocus();
    }
  }
  dead = true;
  d->closeConn();
}

// ---------------------------------------------------------------------------
// Window: presentation and resizing

base::Status x11Window::present(const RGBAImage& image, Rectangle changed) {
  if (dead) return base::Unexpected(ErrParentGone);
  const int64_t stride = d->visual.Stride(width);
  // A row can't be split between requests, and put() sends at least one row at a time, so a row
  // larger than the limit is refused before anything is converted.
  if (passive && d->maxRows < stride) {
    return base::Unexpected(base::Error::New("native: X11 frame row exceeds request size"));
  }
  const size_t size = static_cast<size_t>(stride * height);
  // A new buffer holds no earlier picture, so a partial update would leave the remaining rows
  // blank. Clearing frameOK forces a full conversion.
  if (frame.size() != size) {
    frame.assign(size, 0);
    frameOK = false;
  }
  int64_t y0 = 0;
  int64_t y1 = height;
  // Partial conversion needs an unscaled picture, since only then do picture rows and window rows
  // match, and a frame whose other rows are still valid. Rows are relative to the picture's top:
  // with Bounds.Top 10, a change from 30 to 50 covers frame rows 20 to 40, the last one excluded.
  if (image.Bounds.Width() == width && image.Bounds.Height() == height && changed != image.Bounds &&
      frameOK) {
    y0 = changed.Top - image.Bounds.Top;
    y1 = changed.Bottom - image.Bounds.Top;
  }
  if (auto st = d->visual.Convert(frame, image, width, height, y0, y1); !st) return st;
  if (passive) {
    // The whole frame is uploaded even after a partial conversion, because it goes into a new
    // pixmap with no earlier contents. A failure clears frameOK, so the next picture is converted
    // in full.
    base::Status st = presentBackground();
    frameOK = st.has_value();
    return st;
  }
  frameOK = true;
  return put(id, y0, y1);
}

base::Status x11Window::put(uint32_t drawable, int64_t y0, int64_t y1) {
  const int64_t stride = d->visual.Stride(width);
  // This is the number of whole rows in one request. With maxRows 262116 and a stride of 1496
  // bytes (374 pixels of 4 bytes) it is 175, so 400 rows go out as strips of 175, 175 and 50.
  const int64_t rows = std::max<int64_t>(stride > 0 ? d->maxRows / stride : 1, 1);
  std::vector<Cookie> sent;
  const Send send = passive ? Send::kChecked : Send::kUnchecked;
  for (int64_t y = y0; y < y1; y += rows) {
    const int64_t n = std::min(rows, y1 - y);
    const std::span<const uint8_t> data(frame.data() + y * stride, static_cast<size_t>(n * stride));
    const Cookie c =
        d->conn->PutImage(send, kX11ImageFormatZPixmap, drawable, gc, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(n), 0, static_cast<int16_t>(y), 0, d->depth, data);
    if (passive) sent.push_back(c);
  }
  std::optional<base::Error> first;
  // Checking starts after all strips are sent, which avoids a round trip per strip. The loop goes
  // on after a failure so that no cookie is left unchecked, and the first error is the one
  // returned.
  for (const Cookie& c : sent) {
    if (auto st = d->conn->Check(c); !st && !first) first = st.error();
  }
  if (first) return base::Unexpected(*first);
  return base::OkStatus();
}

base::Status x11Window::presentBackground() {
  X11Conn& c = *d->conn;
  auto pid = c.GenerateId();
  if (!pid) return base::Unexpected(pid.error());
  const uint32_t pixmap = *pid;
  if (auto st =
          c.Check(c.CreatePixmap(Send::kChecked, d->depth, pixmap, id, static_cast<uint16_t>(width),
                                 static_cast<uint16_t>(height)));
      !st) {
    return base::Unexpected(childError(st.error()));
  }

  // The steps sit in a lambda so that an early return from any of them still reaches the
  // FreePixmap below.
  auto steps = [&]() -> base::Status {
    if (auto st = put(pixmap, 0, height); !st) return st;
    const uint32_t back[] = {pixmap};
    // The background is set before the window is resized and mapped, so whatever the server paints
    // then already comes from the new picture.
    if (auto st = c.Check(c.ChangeWindowAttributes(Send::kChecked, id, kCWBackPixmap, back)); !st) {
      return base::Unexpected(childError(st.error()));
    }
    const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    if (auto st = c.Check(c.ConfigureWindow(Send::kChecked, id, kConfigWidthHeight, size)); !st) {
      return base::Unexpected(childError(st.error()));
    }
    if (auto st = c.Check(c.MapWindow(Send::kChecked, id)); !st) {
      return base::Unexpected(childError(st.error()));
    }
    // Zero width and height extend the area to the window's edges. The clear repaints a window
    // that was already mapped at the same size, where changing the background alone leaves the old
    // pixels on screen.
    if (auto st = c.Check(c.ClearArea(Send::kChecked, false, id, 0, 0, 0, 0)); !st) {
      return base::Unexpected(childError(st.error()));
    }
    return base::OkStatus();
  };
  base::Status result = steps();
  // The pixmap lives for one presentation only: the window keeps its own
  // reference as background.
  (void)c.Check(c.FreePixmap(Send::kChecked, pixmap));
  return result;
}

base::Status x11Window::resize(Size size) {
  if (dead) return base::Unexpected(ErrParentGone);
  if (passive) {
    // Passive mode sends no resize request here, so this query is what detects a vanished window.
    if (auto attrs = d->conn->GetWindowAttributes(id); !attrs) {
      if (windowGone(attrs.error())) {
        dead = true;
        return base::Unexpected(ErrParentGone);
      }
      return base::Unexpected(attrs.error());
    }
  }
  // In passive mode the new size is only recorded, and presentBackground() applies it together
  // with a matching picture. frameOK must be cleared here because the byte count may not change:
  // at 4 bytes a pixel, 100x50 and 50x100 both need 20000 bytes.
  if (size.Width != width || size.Height != height) {
    width = size.Width;
    height = size.Height;
    frameOK = false;
    if (!passive) {
      const uint32_t values[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
      d->conn->ConfigureWindow(Send::kUnchecked, id, kConfigWidthHeight, values);
    }
  }
  return base::OkStatus();
}

// ---------------------------------------------------------------------------
// Opening

namespace {

std::expected<std::unique_ptr<x11Window>, base::Error> openChild(std::unique_ptr<x11Display> d,
                                                                 uint32_t parent,
                                                                 const Options& options) {
  X11Conn& c = *d->conn;
  const X11Setup& setup = c.Setup();

  auto attrs = c.GetWindowAttributes(parent);
  if (!attrs) return base::Unexpected(ErrParentGone);
  auto geom = c.GetGeometry(parent);
  if (!geom) return base::Unexpected(ErrParentGone);
  // An InputOnly window can't display anything, and a child that draws can't be created inside
  // one.
  if (attrs->windowClass != kX11ClassInputOutput) {
    return base::Unexpected(base::Error::New("native: X11 parent is not an InputOutput window"));
  }
  const X11Screen* screen = nullptr;
  for (const X11Screen& s : setup.screens) {
    if (s.root == geom->root) screen = &s;
  }
  if (screen == nullptr) {
    return base::Unexpected(base::Error::New("native: X11 parent's screen not found"));
  }
  d->screen = *screen;
  if (auto st = findVisual(*d, d->screen, setup, attrs->visual, geom->depth); !st) {
    return base::Unexpected(st.error());
  }
  // The server states its limit in four-byte units, and a PutImage request spends 24 bytes on its
  // header. A limit of 65535 leaves 65535 * 4 - 24 = 262116 bytes for pixels.
  d->maxRows = int64_t{setup.maximumRequestLength} * 4 - 24;
  if (!options.X11Passive) {
    if (auto st = loadKeymap(*d); !st) return base::Unexpected(st.error());
  }
  internAtoms(*d);

  auto wid = c.GenerateId();
  if (!wid) return base::Unexpected(wid.error());
  // The window now owns the display. The reference c stays valid, since moving the unique_ptr does
  // not move the connection it points to.
  auto w = std::make_unique<x11Window>(std::move(d), *wid, options.Input, options.X11Passive);

  uint32_t eventMask = 0;
  if (!w->passive) eventMask = options.Input != 0 ? kEventMaskDirectInput : kEventMaskDirect;
  const uint32_t values[] = {0, 0, eventMask};
  // Depth 0 and visual 0 mean copy from parent, which is why the pixel layout was taken from the
  // parent's visual. Passive mode selects no events on the child.
  if (auto st = c.Check(c.CreateWindow(Send::kChecked, 0, w->id, parent, 0, 0,
                                       static_cast<uint16_t>(options.Size.Width),
                                       static_cast<uint16_t>(options.Size.Height), 0,
                                       kX11ClassInputOutput, 0, kCreateWindowMask, values));
      !st) {
    return base::Unexpected(ErrParentGone);
  }

  if (!options.Title.empty()) {
    const std::span<const uint8_t> title(reinterpret_cast<const uint8_t*>(options.Title.data()),
                                         options.Title.size());
    if (auto st =
            w->setProperty(kAtomWMName, kAtomString, 8, static_cast<uint32_t>(title.size()), title);
        !st) {
      return base::Unexpected(st.error());
    }
  }
  const uint32_t info[] = {0, 1};  // XEmbed version 0, flags: mapped
  const uint32_t embedInfo = w->d->atoms.embedInfo;
  // The count is in units of the format, so two 32-bit items describe eight bytes of data. The
  // property's type is the same atom as its name.
  if (auto st = w->setProperty(
          embedInfo, embedInfo, 32, 2,
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(info), sizeof info));
      !st) {
    return base::Unexpected(st.error());
  }

  if (auto st = w->makeGC(); !st) {
    if (w->passive) return base::Unexpected(w->childError(st.error()));
    w->close();
    return base::Unexpected(st.error());
  }
  w->width = options.Size.Width;
  w->height = options.Size.Height;
  // A passive child stays unmapped until presentBackground() has a picture to show.
  if (!w->passive) c.MapWindow(Send::kUnchecked, w->id);
  return w;
}

// The upper bound keeps sizes within the protocol's 16-bit fields: 65535 passes, while 65536 would
// become 0 when cast.
bool validDimension(int32_t v) { return v > 0 && v <= kMaxDimension; }

}  // namespace

std::expected<std::unique_ptr<x11Window>, base::Error> openBackend(const X11Dialer& dial,
                                                                   Platform platform,
                                                                   uint32_t parent,
                                                                   const Options& options) {
  if (platform != kX11EmbedWindowID) return base::Unexpected(ErrUnsupported);
  auto conn = dial();
  if (!conn) return base::Unexpected(conn.error());
  auto d = std::make_unique<x11Display>(std::move(*conn));
  // The task starts before the first request, so it also runs while opening fails, and the
  // display's destructor has to end it on those paths.
  if (options.X11Passive) d->startDrain();
  // A failure below destroys the display, which closes the connection (and
  // with it any window that was created) and ends the drain task.
  return openChild(std::move(d), parent, options);
}

// windowAccess: builds a Window around its backend.
struct windowAccess {
  static std::unique_ptr<Window> make(std::shared_ptr<EventHandler> handler) {
    return std::unique_ptr<Window>(new Window(std::move(handler)));
  }
  static void attach(Window& w, std::unique_ptr<backend> b) { w.backend_ = std::move(b); }
};

std::expected<std::unique_ptr<Window>, base::Error> openWith(const X11Dialer& dial,
                                                             Platform platform, uintptr_t parent,
                                                             Options options) {
  // Arguments are checked before dialling, so a bad call opens no connection.
  if (parent == 0 || !validDimension(options.Size.Width) || !validDimension(options.Size.Height)) {
    return base::Unexpected(base::Error::New("native: invalid parent or size"));
  }
  std::unique_ptr<Window> w = windowAccess::make(options.Handler);
  auto b = openBackend(dial, platform, static_cast<uint32_t>(parent), options);
  if (!b) return base::Unexpected(b.error());
  windowAccess::attach(*w, std::move(*b));
  return w;
}

std::expected<std::unique_ptr<Window>, base::Error> Open(Platform platform, uintptr_t parent,
                                                         Options options) {
  return openWith(DialX11, platform, parent, std::move(options));
}

}  // namespace velmor::ui::native
