/*
 * Runs the weak startup hook through call_once, skipping it when the program links no definition.
 */
#include "base/startup.h"

#include <mutex>

extern "C" void ambivox_startup_steps() __attribute__((weak));

namespace base {

void ModuleStartup() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (ambivox_startup_steps != nullptr) ambivox_startup_steps();
  });
}

}  // namespace base
