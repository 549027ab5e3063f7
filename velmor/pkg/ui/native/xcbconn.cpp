// The X11Conn of a real server, through libxcb.
#include <sys/socket.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/format.h"
#include "base/io.h"
#include "velmor/pkg/ui/native/x11conn.h"

namespace velmor::ui::native {

namespace {

std::string_view connectionProblem(int code) {
  switch (code) {
    case XCB_CONN_ERROR:
      return "connection error";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
      return "extension not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
      return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "invalid display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "no such screen";
    case XCB_CONN_CLOSED_FDPASSING_FAILED:
      return "file descriptor passing failed";
    default:
      return "unknown failure";
  }
}

// takeError: the error of a reply or checked request (freeing the server's
// record); a missing reply without an error record means the connection has
// failed.
base::Error takeError(xcb_generic_error_t* e) {
  if (e == nullptr) return base::ErrEOF;
  base::Error err = RequestError(e->error_code, e->major_code, e->minor_code, e->resource_id);
  std::free(e);
  return err;
}

class XcbConn final : public X11Conn {
 public:
  explicit XcbConn(xcb_connection_t* c) : c_(c) { parseSetup(); }
  ~XcbConn() override { xcb_disconnect(c_); }
  XcbConn(const XcbConn&) = delete;
  XcbConn& operator=(const XcbConn&) = delete;

  const X11Setup& Setup() const override { return setup_; }

  std::expected<uint32_t, base::Error> GenerateId() override {
    const uint32_t id = xcb_generate_id(c_);
    if (id == UINT32_MAX) {
      if (xcb_connection_has_error(c_) != 0) return base::Unexpected(base::ErrEOF);
      return base::Unexpected(base::Error::New("x11: no more resource ids"));
    }
    return id;
  }

  std::expected<X11WindowAttributes, base::Error> GetWindowAttributes(uint32_t window) override {
    xcb_generic_error_t* e = nullptr;
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), &e);
    if (r == nullptr) return base::Unexpected(takeError(e));
    X11WindowAttributes out{r->_class, r->visual, r->map_state, r->all_event_masks};
    std::free(r);
    return out;
  }

  std::expected<X11Geometry, base::Error> GetGeometry(uint32_t drawable) override {
    xcb_generic_error_t* e = nullptr;
    xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, drawable), &e);
    if (r == nullptr) return base::Unexpected(takeError(e));
    X11Geometry out{r->root, r->depth, r->x, r->y, r->width, r->height};
    std::free(r);
    return out;
  }

  Cookie CreateWindow(Send send, uint8_t depth, uint32_t id, uint32_t parent, int16_t x, int16_t y,
                      uint16_t width, uint16_t height, uint16_t borderWidth, uint16_t windowClass,
                      uint32_t visual, uint32_t valueMask,
                      std::span<const uint32_t> values) override {
    auto fn = send == Send::kChecked ? xcb_create_window_checked : xcb_create_window;
    return sent(send, fn(c_, depth, id, parent, x, y, width, height, borderWidth, windowClass,
                         visual, valueMask, values.data())
                          .sequence);
  }

  Cookie ChangeProperty(Send send, uint8_t mode, uint32_t window, uint32_t property, uint32_t type,
                        uint8_t format, uint32_t count, std::span<const uint8_t> data) override {
    auto fn = send == Send::kChecked ? xcb_change_property_checked : xcb_change_property;
    return sent(send, fn(c_, mode, window, property, type, format, count, data.data()).sequence);
  }

  Cookie InternAtom(bool onlyIfExists, std::string_view name) override {
    return Cookie{
        xcb_intern_atom(c_, onlyIfExists ? 1 : 0, static_cast<uint16_t>(name.size()), name.data())
            .sequence};
  }

  std::expected<uint32_t, base::Error> InternAtomReply(Cookie cookie) override {
    xcb_generic_error_t* e = nullptr;
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom_cookie_t{cookie.sequence}, &e);
    if (r == nullptr) return base::Unexpected(takeError(e));
    const uint32_t atom = r->atom;
    std::free(r);
    return atom;
  }

  Cookie CreateGC(Send send, uint32_t gc, uint32_t drawable, uint32_t valueMask,
                  std::span<const uint32_t> values) override {
    auto fn = send == Send::kChecked ? xcb_create_gc_checked : xcb_create_gc;
    return sent(send, fn(c_, gc, drawable, valueMask, values.data()).sequence);
  }

  Cookie CreatePixmap(Send send, uint8_t depth, uint32_t pixmap, uint32_t drawable, uint16_t width,
                      uint16_t height) override {
    auto fn = send == Send::kChecked ? xcb_create_pixmap_checked : xcb_create_pixmap;
    return sent(send, fn(c_, depth, pixmap, drawable, width, height).sequence);
  }

  Cookie PutImage(Send send, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width,
                  uint16_t height, int16_t dstX, int16_t dstY, uint8_t leftPad, uint8_t depth,
                  std::span<const uint8_t> data) override {
    auto fn = send == Send::kChecked ? xcb_put_image_checked : xcb_put_image;
    return sent(send, fn(c_, format, drawable, gc, width, height, dstX, dstY, leftPad, depth,
                         static_cast<uint32_t>(data.size()), data.data())
                          .sequence);
  }

  Cookie ChangeWindowAttributes(Send send, uint32_t window, uint32_t valueMask,
                                std::span<const uint32_t> values) override {
    auto fn = send == Send::kChecked ? xcb_change_window_attributes_checked
                                     : xcb_change_window_attributes;
    return sent(send, fn(c_, window, valueMask, values.data()).sequence);
  }

  Cookie ConfigureWindow(Send send, uint32_t window, uint16_t valueMask,
                         std::span<const uint32_t> values) override {
    auto fn = send == Send::kChecked ? xcb_configure_window_checked : xcb_configure_window;
    return sent(send, fn(c_, window, valueMask, values.data()).sequence);
  }

  Cookie MapWindow(Send send, uint32_t window) override {
    auto fn = send == Send::kChecked ? xcb_map_window_checked : xcb_map_window;
    return sent(send, fn(c_, window).sequence);
  }

  Cookie ClearArea(Send send, bool exposures, uint32_t window, int16_t x, int16_t y, uint16_t width,
                   uint16_t height) override {
    auto fn = send == Send::kChecked ? xcb_clear_area_checked : xcb_clear_area;
    return sent(send, fn(c_, exposures ? 1 : 0, window, x, y, width, height).sequence);
  }

  Cookie FreePixmap(Send send, uint32_t pixmap) override {
    auto fn = send == Send::kChecked ? xcb_free_pixmap_checked : xcb_free_pixmap;
    return sent(send, fn(c_, pixmap).sequence);
  }

  Cookie DestroyWindow(Send send, uint32_t window) override {
    auto fn = send == Send::kChecked ? xcb_destroy_window_checked : xcb_destroy_window;
    return sent(send, fn(c_, window).sequence);
  }

  base::Status GetInputFocus() override {
    xcb_generic_error_t* e = nullptr;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), &e);
    if (r == nullptr) return base::Unexpected(takeError(e));
    std::free(r);
    return base::OkStatus();
  }

  std::expected<X11KeyboardMapping, base::Error> GetKeyboardMapping(uint8_t firstKeycode,
                                                                    uint8_t count) override {
    xcb_generic_error_t* e = nullptr;
    xcb_get_keyboard_mapping_reply_t* r =
        xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, firstKeycode, count), &e);
    if (r == nullptr) return base::Unexpected(takeError(e));
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    const int n = xcb_get_keyboard_mapping_keysyms_length(r);
    X11KeyboardMapping out{r->keysyms_per_keycode, std::vector<uint32_t>(syms, syms + n)};
    std::free(r);
    return out;
  }

  std::expected<X11ModifierMapping, base::Error> GetModifierMapping() override {
    xcb_generic_error_t* e = nullptr;
    xcb_get_modifier_mapping_reply_t* r =
        xcb_get_modifier_mapping_reply(c_, xcb_get_modifier_mapping(c_), &e);
    if (r == nullptr) return base::Unexpected(takeError(e));
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
    const int n = xcb_get_modifier_mapping_keycodes_length(r);
    X11ModifierMapping out{r->keycodes_per_modifier, std::vector<uint8_t>(codes, codes + n)};
    std::free(r);
    return out;
  }

  base::Status Check(Cookie cookie) override {
    xcb_generic_error_t* e = xcb_request_check(c_, xcb_void_cookie_t{cookie.sequence});
    if (e != nullptr) return base::Unexpected(takeError(e));
    // A request on a failed connection reports no error record: it was never
    // answered.
    if (xcb_connection_has_error(c_) != 0) return base::Unexpected(base::ErrEOF);
    return base::OkStatus();
  }

  bool WaitForEvent() override {
    xcb_generic_event_t* ev = xcb_wait_for_event(c_);
    if (ev == nullptr) return false;
    std::free(ev);
    return true;
  }

  void Shutdown() override {
    // Closing the socket's traffic makes a reader blocked in the client see the
    // end of the stream; the descriptor itself stays open until disconnect.
    ::shutdown(xcb_get_file_descriptor(c_), SHUT_RDWR);
  }

 private:
  void parseSetup() {
    const xcb_setup_t* s = xcb_get_setup(c_);
    setup_.imageByteOrder = s->image_byte_order;
    setup_.maximumRequestLength = s->maximum_request_length;
    setup_.minKeycode = s->min_keycode;
    setup_.maxKeycode = s->max_keycode;
    const xcb_format_t* formats = xcb_setup_pixmap_formats(s);
    const int nformats = xcb_setup_pixmap_formats_length(s);
    for (int i = 0; i < nformats; ++i) {
      setup_.pixmapFormats.push_back(
          X11PixmapFormat{formats[i].depth, formats[i].bits_per_pixel, formats[i].scanline_pad});
    }
    for (xcb_screen_iterator_t si = xcb_setup_roots_iterator(s); si.rem > 0; xcb_screen_next(&si)) {
      X11Screen screen;
      screen.root = si.data->root;
      for (xcb_depth_iterator_t di = xcb_screen_allowed_depths_iterator(si.data); di.rem > 0;
           xcb_depth_next(&di)) {
        X11Depth depth;
        depth.depth = di.data->depth;
        for (xcb_visualtype_iterator_t vi = xcb_depth_visuals_iterator(di.data); vi.rem > 0;
             xcb_visualtype_next(&vi)) {
          depth.visuals.push_back(X11VisualType{vi.data->visual_id, vi.data->_class,
                                                vi.data->red_mask, vi.data->green_mask,
                                                vi.data->blue_mask});
        }
        screen.depths.push_back(std::move(depth));
      }
      setup_.screens.push_back(std::move(screen));
    }
  }

  // sent: unchecked requests go out at once, as nothing else would push them
  // out of the client's buffer; checked ones go out when their result is
  // awaited.
  Cookie sent(Send send, uint32_t sequence) {
    if (send == Send::kUnchecked) xcb_flush(c_);
    return Cookie{sequence};
  }

  xcb_connection_t* c_;
  X11Setup setup_;
};

}  // namespace

std::expected<std::unique_ptr<X11Conn>, base::Error> DialX11() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (const int problem = xcb_connection_has_error(c); problem != 0) {
    xcb_disconnect(c);
    const char* display = std::getenv("DISPLAY");
    return base::Unexpected(base::Errorf("x11: cannot open display %q: %s",
                                         display == nullptr ? "" : display,
                                         connectionProblem(problem)));
  }
  return std::unique_ptr<X11Conn>(std::make_unique<XcbConn>(c));
}

}  // namespace velmor::ui::native
