// The module's exported VST 3 entry points for Linux.
#include "base/startup.h"

#define VELMOR_EXPORT extern "C" __attribute__((visibility("default")))

VELMOR_EXPORT bool ModuleEntry(void*) noexcept {
  try {
    base::ModuleStartup();
  } catch (...) {
    return false;
  }
  return true;
}

VELMOR_EXPORT bool ModuleExit() noexcept { return true; }

VELMOR_EXPORT void* GetPluginFactory() noexcept {
  try {
    base::ModuleStartup();
  } catch (...) {
  }
  return nullptr;
}
