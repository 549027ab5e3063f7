// The host's component handler of one instance: one counted reference kept
// under a read-write lock that is never held across a call into the host.
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/table.h"
#include "velmor/pkg/vst3/stream.h"

namespace velmor::plugin {

using vst3::Steinberg_Vst_IComponentHandler;

// Takes its own reference before the swap. Setting the same handler again therefore raises the
// count before lowering it, so it cannot drop to zero in between. Null just clears the slot.
void componentWrapper::setComponentHandler(Steinberg_Vst_IComponentHandler* handler) {
  if (handler != nullptr) cbridge::funknown_addRef(handler);
  Steinberg_Vst_IComponentHandler* previous = nullptr;
  {
    std::unique_lock lock(handlerMu);
    previous = std::exchange(componentHandler, handler);
  }
  if (previous != nullptr) cbridge::funknown_release(previous);
}

Steinberg_Vst_IComponentHandler* componentWrapper::retainComponentHandler() {
  std::shared_lock lock(handlerMu);
  // The reference is added under the lock; otherwise another thread could swap the handler out and
  // release it between the read and the addRef. The caller must release a non-null result.
  if (componentHandler != nullptr) cbridge::funknown_addRef(componentHandler);
  return componentHandler;
}

void componentWrapper::releaseComponentHandler() {
  Steinberg_Vst_IComponentHandler* taken = nullptr;
  {
    std::unique_lock lock(handlerMu);
    // Leaves null behind, so a second call releases nothing.
    taken = std::exchange(componentHandler, nullptr);
  }
  if (taken != nullptr) cbridge::funknown_release(taken);
}

void componentWrapper::notifyLatencyChanged() {
  Steinberg_Vst_IComponentHandler* handler = retainComponentHandler();
  if (handler == nullptr) return;
  // The reference retained above keeps the handler alive here even if it is replaced meanwhile.
  cbridge::componentHandler_latencyChanged(handler);
  cbridge::funknown_release(handler);
}

base::Status componentWrapper::markEditorDirty() {
  Steinberg_Vst_IComponentHandler* handler = retainComponentHandler();
  if (handler == nullptr) return base::Unexpected(vst3::ErrNotImplemented);
  const vst3::tresult answer = cbridge::componentHandler_setDirty(handler);
  // Given back before the answer is tested, so both outcomes release it.
  cbridge::funknown_release(handler);
  if (answer != vst3::kResultOk) return base::Unexpected(vst3::ErrNotImplemented);
  return base::OkStatus();
}

}  // namespace velmor::plugin
