/*
 * Forwards an editor's requests to the callbacks its context was built with; each one is tested
 * first, because calling an empty std::function throws, so a default-constructed context answers
 * ErrNotImplemented to resize, timer and dirty requests alike.
 */
#include "velmor/pkg/plugin/editor.h"

#include "velmor/pkg/vst3/stream.h"

namespace velmor::plugin {

base::Status EditorContext::RequestResize(EditorSize size) const {
  if (!resize_) return base::Unexpected(vst3::ErrNotImplemented);
  return resize_(size);
}

std::expected<StopTimerFunc, base::Error> EditorContext::StartTimer(std::chrono::nanoseconds interval,
                                                                    std::function<void()> tick) const {
  if (!startTimer_) return base::Unexpected(vst3::ErrNotImplemented);
  return startTimer_(interval, std::move(tick));
}

base::Status EditorContext::MarkDirty() const {
  if (!markDirty_) return base::Unexpected(vst3::ErrNotImplemented);
  return markDirty_();
}

}  // namespace velmor::plugin
