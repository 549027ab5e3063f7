// Test support for the Ambivox editor tests: a private Xvfb with the test's
// own connection playing the host, and a pixel check of a window against an
// RGBA picture of the same size.
#ifndef VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_SCREEN_TESTING_H_
#define VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_SCREEN_TESTING_H_

#include <cstdint>
#include <memory>
#include <string>

#include "velmor/pkg/ui/native/image.h"
#include "velmor/pkg/ui/native/testutil/xvfb.h"

namespace velmor::plugins::ambivox::testing_screen {

namespace xtest = ui::native::testutil;

// Screen: a server, DISPLAY pointing at it, and the host's connection; `why`
// tells why there is none. StartScreen(): a 24-bit one.
using Screen = xtest::XvfbSession;
inline std::unique_ptr<Screen> StartScreen() { return Screen::Start("1024x768x24"); }

// Mismatches(host, window, picture): the number of pixels of the window
// (read back from the server at the picture's size) whose colour differs
// from the picture's in the root visual's depth; -1 when the window cannot
// be read.
inline int64_t Mismatches(xtest::HostConn& host, uint32_t window, const ui::native::RGBAImage& picture) {
  const xtest::HostVisual visual = xtest::RootVisualOf(host);
  if (visual.id == 0) return -1;
  return xtest::WindowMismatches(host, window, visual, picture.Bounds.Width(), picture.Bounds.Height(),
                                 picture);
}

}  // namespace velmor::plugins::ambivox::testing_screen

#endif  // VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_SCREEN_TESTING_H_
