// File: velmor/pkg/plugin/view.h
//
// The logic side of an editor view: `editorViewBridge` wraps the editor that
// a processor supplies for one view the host opened, keeps the view
// rectangle and the attachment state, lets the editor ask the host for a new
// size through the view's frame and run timers on the host's run loop.
//
// View states and timer tick functions are reached by non-zero handles of
// one process-wide registry (the interface layer's objects hold handles,
// never pointers into the logic side); looking up a handle that is not
// registered is a fault.
//
// Threads: the host's user-interface thread only; nothing here takes a lock
// except the handle registry's own, which is never held while the editor or
// the host is called.
#ifndef VELMOR_PKG_PLUGIN_VIEW_H_
#define VELMOR_PKG_PLUGIN_VIEW_H_

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/editor.h"
#include "velmor/pkg/plugin/table.h"
#include "velmor/pkg/vst3/vst3.h"

namespace velmor::plugin {

// editorAttachment: detached → attaching → attached → removing → detached;
// a failed attach goes back from attaching to detached.
enum class editorAttachment : uint8_t { kDetached = 0, kAttaching = 1, kAttached = 2, kRemoving = 3 };

// editorTimer: one running host timer; `stop` stops it and deletes its
// tick handle.
struct editorTimer {
  std::function<void()> stop;
};

class editorViewBridge : public std::enable_shared_from_this<editorViewBridge> {
 public:
  editorViewBridge() = default;
  editorViewBridge(const editorViewBridge&) = delete;
  editorViewBridge& operator=(const editorViewBridge&) = delete;
  // Stops what is still running and closes an editor that is still
  // attached; faults are logged, never thrown.
  ~editorViewBridge();

  // attach(platform, parent): the editor attaches to the host's window;
  // false when not detached, the platform is not supported or the editor
  // fails (its timers are stopped then).
  bool attach(EditorPlatform platform, uintptr_t parent);
  // remove(): closes an attached editor; false when not attached.
  bool remove();
  // stopTimers(): stops every running timer.
  void stopTimers();

  // The editor context's callbacks.
  //
  // requestResize(size): asks the host, through the frame, for a rectangle
  // of that size at the view's left and top edges. "not implemented" once
  // the view is destroyed, "invalid argument" for a size that is not
  // positive or whose edges leave 32 bits, "host resizeView returned %d"
  // when the host refuses (also without a frame). The rectangle is changed
  // only by the host's onSize.
  base::Status requestResize(EditorSize size);
  // startTimer(interval, tick): a host timer of interval rounded up to whole
  // milliseconds; "invalid argument" without a tick or for an interval that
  // is not positive, "not implemented" unless attaching or attached or when
  // the host gives no timer.
  std::expected<StopTimerFunc, base::Error> startTimer(std::chrono::nanoseconds interval,
                                                       std::function<void()> tick);

  // trace(method): reports a view call to the component's host-call
  // observer, if any.
  void trace(std::string_view method) const;

  std::unique_ptr<EditorView> view;
  componentWrapper* component = nullptr;   // cleared when the view is destroyed
  cbridge::PlugView* native = nullptr;     // cleared when the view is destroyed
  vst3::Steinberg_ViewRect rect{};
  editorAttachment attachment = editorAttachment::kDetached;
  std::vector<std::shared_ptr<editorTimer>> timers;
};

// The handle registry.
//
// registerView(state), registerTick(tick): a new handle for the object.
// lookupView(handle), lookupTick(handle): the registered object; a fault
// when the handle names none of that kind. deleteHandle(handle): forgets it
// (nothing for an unknown handle).
uintptr_t registerView(std::shared_ptr<editorViewBridge> state);
uintptr_t registerTick(std::shared_ptr<std::function<void()>> tick);
std::shared_ptr<editorViewBridge> lookupView(uintptr_t handle);
std::shared_ptr<std::function<void()>> lookupTick(uintptr_t handle);
void deleteHandle(uintptr_t handle);

// timerMilliseconds(interval): a positive interval in whole milliseconds,
// rounded up.
uint64_t timerMilliseconds(std::chrono::nanoseconds interval);

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_VIEW_H_
