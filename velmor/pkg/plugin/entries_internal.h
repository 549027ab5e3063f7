// File: velmor/pkg/plugin/entries_internal.h
//
// Helpers shared by the bridge entries' source files.
#ifndef VELMOR_PKG_PLUGIN_ENTRIES_INTERNAL_H_
#define VELMOR_PKG_PLUGIN_ENTRIES_INTERNAL_H_

#include <cstdint>
#include <utility>

#include "velmor/pkg/plugin/component.h"
#include "velmor/pkg/plugin/panic.h"
#include "velmor/pkg/plugin/table.h"

namespace velmor::plugin {

// withComponent(entry, id, missing, onFault, body): body(wrapper) for a live
// identifier, `missing` without one, `onFault` after a caught fault.
template <class R, class F>
R withComponent(const char* entry, uintptr_t id, R missing, R onFault, F&& body) noexcept {
  return recoverPanicResult(entry, onFault, [&]() -> R {
    componentWrapper* wrapper = lookupComponent(id);
    if (wrapper == nullptr || wrapper->component == nullptr) return missing;
    return std::forward<F>(body)(*wrapper);
  });
}

// statusOf(status): 0 for success, 1 for an error.
inline int32_t statusOf(const base::Status& status) { return status ? 0 : 1; }

// The component state entries, shared by the component and the controller:
// read one state from the host stream, leaving the stream just after it, and
// load it (with the latency re-check); or save the state and write it with
// one host write.
int32_t componentSetState(componentWrapper& wrapper, vst3::Steinberg_IBStream* stream);
int32_t componentGetState(componentWrapper& wrapper, vst3::Steinberg_IBStream* stream);

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_ENTRIES_INTERNAL_H_
