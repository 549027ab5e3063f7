// Test support for the Ambivox editor tests: a private Xvfb with the test's
// own connection playing the host, and a pixel check of a window against an
// RGBA picture of the same size.
#ifndef VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_SCREEN_TESTING_H_
#define VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_SCREEN_TESTING_H_

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "velmor/pkg/ui/native/image.h"
#include "velmor/pkg/ui/native/testutil/xvfb.h"

namespace velmor::plugins::ambivox::testing_screen {

namespace xtest = ui::native::testutil;

// Screen: a server, DISPLAY pointing at it, and the host's connection; `why`
// tells why there is none.
struct Screen {
  std::unique_ptr<xtest::Xvfb> server;
  std::unique_ptr<xtest::ScopedDisplay> env;
  std::unique_ptr<xtest::HostConn> host;
  std::string why;

  static std::unique_ptr<Screen> Start() {
    auto s = std::make_unique<Screen>();
    auto server = xtest::Xvfb::Start("1024x768x24");
    if (!server) {
      s->why = server.error();
      return s;
    }
    s->server = std::move(*server);
    s->env = std::make_unique<xtest::ScopedDisplay>(s->server->Display());
    auto host = xtest::HostConn::Connect(s->server->Display());
    if (!host) {
      s->why = host.error();
      return s;
    }
    s->host = std::move(*host);
    return s;
  }
};

// Mismatches(host, window, picture): the number of pixels of the window
// (read back from the server at the picture's size) whose colour differs
// from the picture's in the root visual's depth; -1 when the window cannot
// be read.
inline int64_t Mismatches(xtest::HostConn& host, uint32_t window, const ui::native::RGBAImage& picture) {
  const int64_t w = picture.Bounds.Width(), h = picture.Bounds.Height();
  std::optional<xtest::HostVisual> visual;
  for (uint8_t depth : {uint8_t{24}, uint8_t{16}, uint8_t{32}}) {
    auto v = host.FindVisual(depth, XCB_VISUAL_CLASS_TRUE_COLOR);
    if (v && v->id == host.RootVisual()) visual = v;
  }
  auto image = host.Image(window, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  if (!visual || !image || image->depth != visual->depth) return -1;
  const xcb_setup_t* setup = host.Setup();
  uint8_t bitsPerPixel = 0, pad = 0;
  const xcb_format_t* f = xcb_setup_pixmap_formats(setup);
  for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i) {
    if (f[i].depth == visual->depth) {
      bitsPerPixel = f[i].bits_per_pixel;
      pad = f[i].scanline_pad;
    }
  }
  if (bitsPerPixel == 0) return -1;
  const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  const int64_t bytes = bitsPerPixel / 8;
  const int64_t stride = (w * bitsPerPixel + pad - 1) / pad * pad / 8;
  if (static_cast<int64_t>(image->data.size()) != stride * h) return -1;
  auto field = [](uint32_t pixel, uint32_t mask) { return (pixel & mask) >> std::countr_zero(mask); };
  auto expected = [](uint32_t mask, uint8_t value) {
    const double max = std::ldexp(1.0, std::popcount(mask)) - 1.0;
    return static_cast<uint32_t>(std::lround(max * value / 255.0));
  };
  int64_t wrong = 0;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      const uint8_t* p = picture.Pix.data() + y * picture.Stride + 4 * x;
      const uint8_t* q = image->data.data() + y * stride + x * bytes;
      uint32_t pixel = 0;
      for (int64_t i = 0; i < bytes; ++i) pixel |= uint32_t{q[i]} << (msbFirst ? 8 * (bytes - 1 - i) : 8 * i);
      if (field(pixel, visual->red) != expected(visual->red, p[0]) ||
          field(pixel, visual->green) != expected(visual->green, p[1]) ||
          field(pixel, visual->blue) != expected(visual->blue, p[2])) {
        ++wrong;
      }
    }
  }
  return wrong;
}

}  // namespace velmor::plugins::ambivox::testing_screen

#endif  // VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_SCREEN_TESTING_H_
