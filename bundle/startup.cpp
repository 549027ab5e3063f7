// The module's ordered start-up: each subsystem's initialiser, in dependency
// order. Run once by base::ModuleStartup(), which every entry point calls.
#include "base/startup.h"

extern "C" void ambivox_startup_steps() {}
