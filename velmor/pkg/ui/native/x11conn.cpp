#include "velmor/pkg/ui/native/x11conn.h"

#include <iterator>
#include <string>

#include "base/format.h"

namespace velmor::ui::native {
namespace {

std::string_view errorName(uint8_t code) {
  static constexpr std::string_view kNames[] = {
      "Success",  "Request",  "Value",    "Window",   "Pixmap", "Atom",
      "Cursor",   "Font",     "Match",    "Drawable", "Access", "Alloc",
      "Colormap", "GContext", "IDChoice", "Name",     "Length", "Implementation"};
  if (code < std::size(kNames)) return kNames[code];
  return "unknown";
}

}  // namespace

base::Error RequestError(uint8_t code, uint8_t major, uint16_t minor, uint32_t resource) {
  const std::string message =
      base::Format("x11: %s error (code %d) in request %d.%d, resource 0x%x", errorName(code), code,
                   major, minor, resource);
  if (code == kX11ErrorWindow) return base::Error::Wrap(message, {ErrX11Window});
  if (code == kX11ErrorDrawable) return base::Error::Wrap(message, {ErrX11Drawable});
  return base::Error::New(message);
}

}  // namespace velmor::ui::native
