// The module's exported VST 3 entry points for Linux. Each waits for the
// module's ordered start-up (every subsystem's registration, the class list
// included) before doing its work, and lets no exception reach the host.
#include "base/startup.h"
#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/panic.h"

#define VELMOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace velmor::bridge {

namespace cbridge = velmor::plugin::cbridge;

// startup(entry): the module's start-up; false after a failed step, which is
// logged like a caught fault (a later call tries again).
bool startup(const char* entry) noexcept {
  return velmor::plugin::recoverPanicResult(entry, false, [] {
    base::ModuleStartup();
    return true;
  });
}

}  // namespace velmor::bridge

VELMOR_EXPORT bool ModuleEntry(void*) noexcept {
  if (!velmor::bridge::startup("ModuleEntry")) return false;
  return velmor::bridge::cbridge::velmorModuleEntry() != 0;
}

VELMOR_EXPORT bool ModuleExit() noexcept {
  if (!velmor::bridge::startup("ModuleExit")) return false;
  return velmor::bridge::cbridge::velmorModuleExit() != 0;
}

VELMOR_EXPORT void* GetPluginFactory() noexcept {
  if (!velmor::bridge::startup("GetPluginFactory")) return nullptr;
  return velmor::bridge::cbridge::velmorGetPluginFactory();
}
