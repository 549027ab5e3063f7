// File: velmor/pkg/plugin/editor.h
//
// The editor contract between the bridge and a plug-in's editor. A processor
// that offers an editor implements `EditorProvider`; the bridge calls
// `CreateEditor` with an `EditorContext` each time the host asks for a view
// named "editor", and drives the returned `EditorView` with the host's window
// calls (attach to a parent window, remove, resize). Optional interfaces of
// an editor (`ResizableEditor`, `ScalableEditor`, `EditorInput`) are found
// with dynamic_cast.
//
// Threads: the host calls views on its user-interface thread; every method
// here runs there. The context's callbacks must be called there too.
#ifndef VELMOR_PKG_PLUGIN_EDITOR_H_
#define VELMOR_PKG_PLUGIN_EDITOR_H_

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string_view>

#include "base/error.h"

namespace velmor::plugin {

struct componentWrapper;

// EditorSize: a size in physical pixels.
struct EditorSize {
  int32_t Width = 0;
  int32_t Height = 0;

  friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

// EditorPlatform: the host's platform type text ("X11EmbedWindowID" on
// Linux).
using EditorPlatform = std::string_view;

// EditorKey: one key event of the host.
struct EditorKey {
  uint16_t Character = 0;
  int16_t Code = 0;
  int16_t Modifiers = 0;
};

// EditorParameters: the editor's access to its component.
struct EditorParameters {
  componentWrapper* wrapper = nullptr;
};

// StopTimerFunc: stops a timer started through the context; stopping twice
// does nothing.
using StopTimerFunc = std::function<void()>;

// EditorContext: what an editor gets from the bridge.
class EditorContext {
 public:
  using ResizeFunc = std::function<base::Status(EditorSize)>;
  using StartTimerFunc =
      std::function<std::expected<StopTimerFunc, base::Error>(std::chrono::nanoseconds, std::function<void()>)>;
  using MarkDirtyFunc = std::function<base::Status()>;

  EditorContext() = default;
  EditorContext(EditorParameters parameters, ResizeFunc resize, StartTimerFunc startTimer, MarkDirtyFunc markDirty)
      : Parameters(parameters),
        resize_(std::move(resize)),
        startTimer_(std::move(startTimer)),
        markDirty_(std::move(markDirty)) {}

  // RequestResize(size): asks the host for a new view size; the host
  // confirms by resizing the view. Without a resize callback: the error
  // "not implemented".
  base::Status RequestResize(EditorSize size) const;

  // StartTimer(interval, tick): runs `tick` every `interval` on the host's
  // run loop (whole milliseconds, rounded up) until the returned function is
  // called. Without a timer callback: "not implemented".
  std::expected<StopTimerFunc, base::Error> StartTimer(std::chrono::nanoseconds interval,
                                                       std::function<void()> tick) const;

  // MarkDirty(): tells the host that the state changed. Without a callback:
  // "not implemented".
  base::Status MarkDirty() const;

  EditorParameters Parameters;

 private:
  ResizeFunc resize_;
  StartTimerFunc startTimer_;
  MarkDirtyFunc markDirty_;
};

// EditorView: one open editor.
class EditorView {
 public:
  virtual ~EditorView() = default;
  // Attach(platform, parent): opens the editor as a child of the host's
  // window `parent`.
  virtual base::Status Attach(EditorPlatform platform, uintptr_t parent) = 0;
  // InitialSize(): the size of the view's first rectangle.
  virtual EditorSize InitialSize() = 0;
  // Remove(): closes the editor's window, if open.
  virtual void Remove() = 0;
  // Resize(size): the host's new view size.
  virtual base::Status Resize(EditorSize size) = 0;
  // SupportsPlatform(platform): whether the editor can attach to it.
  virtual bool SupportsPlatform(EditorPlatform platform) = 0;
};

// ResizableEditor: an editor whose size the host may change freely.
class ResizableEditor {
 public:
  virtual ~ResizableEditor() = default;
  // ConstrainSize(size): the nearest size the editor accepts.
  virtual EditorSize ConstrainSize(EditorSize size) = 0;
};

// ScalableEditor: an editor that follows the host's content scale.
class ScalableEditor {
 public:
  virtual ~ScalableEditor() = default;
  virtual base::Status SetScaleFactor(float factor) = 0;
};

// EditorInput: an editor that takes focus, keys and the mouse wheel.
class EditorInput {
 public:
  virtual ~EditorInput() = default;
  virtual void OnFocus(bool focused) = 0;
  // OnKey(key, down), OnWheel(distance): true when handled.
  virtual bool OnKey(EditorKey key, bool down) = 0;
  virtual bool OnWheel(float distance) = 0;
};

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_EDITOR_H_
