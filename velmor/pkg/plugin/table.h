// File: velmor/pkg/plugin/table.h
//
// The component table: every live instance's `componentWrapper` under its
// component identifier. Identifiers are given out from 1 in increasing order
// and never reused; 0 never names a component.
//
// Readers (every bridge entry, the audio path included) take no lock: a
// lookup is an atomic load of the slot's chunk, a bounds test and an atomic
// load of the slot. The table is made of fixed slots in chunks of
// kComponentChunk that are allocated once and never move or go away, so a
// reader never sees storage being freed. Writers (instance creation and
// final release) are serialised by one mutex.
//
// A wrapper lives from its registration until the final release of its
// interface object; a host call through an object the host still holds a
// reference to therefore always finds a live wrapper.
#ifndef VELMOR_PKG_PLUGIN_TABLE_H_
#define VELMOR_PKG_PLUGIN_TABLE_H_

#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "base/error.h"
#include "velmor/pkg/vst3/vst3.h"

namespace velmor::plugin {

class Component;

// componentWrapper: the logic side's handle on one instance.
struct componentWrapper {
  componentWrapper();
  ~componentWrapper();
  componentWrapper(const componentWrapper&) = delete;
  componentWrapper& operator=(const componentWrapper&) = delete;

  std::unique_ptr<Component> component;
  void* handle = nullptr;  // the instance's interface object
  uintptr_t id = 0;        // the component identifier

  // setComponentHandler(handler): keeps one counted reference on `handler`
  // (null clears it) and releases the previous one. Never calls the host
  // under the lock.
  void setComponentHandler(vst3::Steinberg_Vst_IComponentHandler* handler);
  // retainComponentHandler(): the handler with one extra reference (the
  // caller releases it), or null.
  vst3::Steinberg_Vst_IComponentHandler* retainComponentHandler();
  // releaseComponentHandler(): drops the kept reference (final release).
  void releaseComponentHandler();
  // notifyLatencyChanged(): restartComponent(kLatencyChanged) on the
  // handler, when one is set; any thread.
  void notifyLatencyChanged();
  // markEditorDirty(): setDirty(true) through IComponentHandler2; the error
  // "not implemented" without a handler, without that interface or when the
  // host refuses.
  base::Status markEditorDirty();

  vst3::Steinberg_Vst_IComponentHandler* componentHandler = nullptr;  // guarded by handlerMu
  std::shared_mutex handlerMu;
};

// Slots per chunk and the number of chunks: identifiers beyond
// kComponentChunk * kComponentChunks - 1 are never given out.
inline constexpr uintptr_t kComponentChunk = 1024;
inline constexpr uintptr_t kComponentChunks = 4096;

// registerComponent(wrapper): the next identifier, recorded in the wrapper's
// `id` and in the table; 0 when the identifiers are used up. The table does
// not own the wrapper until unregisterComponent hands it back.
uintptr_t registerComponent(componentWrapper* wrapper) noexcept;

// unregisterComponent(id): empties the slot and hands back its wrapper;
// null for 0, an identifier never given out or an empty slot.
std::unique_ptr<componentWrapper> unregisterComponent(uintptr_t id) noexcept;

// lookupComponent(id): the wrapper of a live identifier, or null. Lock-free.
componentWrapper* lookupComponent(uintptr_t id) noexcept;

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_TABLE_H_
