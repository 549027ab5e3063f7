/*
 * Refuses calls on a closed window, checks new sizes and forwards the rest to the backend that
 * talks to the server.
 */
#include "velmor/pkg/ui/native/window.h"

#include "velmor/pkg/ui/native/x11.h"

namespace velmor::ui::native {

Window::~Window() { Close(); }

base::Status Window::Resize(Size size) {
  if (closed_) return base::Unexpected(ErrClosed);
  if (size.Width <= 0 || size.Height <= 0 || size.Width > kMaxDimension ||
      size.Height > kMaxDimension) {
    return base::Unexpected(base::Error::New("native: invalid size"));
  }
  return backend_->resize(size);
}

base::Status Window::Present(const RGBAImage& image) {
  if (closed_) return base::Unexpected(ErrClosed);
  return backend_->present(image, image.Bounds);
}

bool Window::Alive() {
  if (closed_) return false;
  return backend_->alive();
}

void Window::Close() {
  if (closed_) return;
  // Set before the backend is closed, so a repeated Close, including the one from the destructor,
  // returns early.
  closed_ = true;
  if (backend_) backend_->close();
}

}  // namespace velmor::ui::native
