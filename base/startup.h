// File: base/startup.h
//
// The module's start-up runs as one ordered sequence, once per process image,
// before any exported entry point does its work. C++ does not order static
// initialisation across files, so nothing here relies on it: every exported
// entry point (and any test that needs the full module) calls ModuleStartup().
//
// The steps themselves belong to the program image: the plug-in module defines
// `ambivox_startup_steps` (bundle/startup.cpp) with the subsystems' start-up
// calls in dependency order. An image without that definition runs no steps;
// each library's own initialiser is idempotent and may be called directly.
#ifndef BASE_STARTUP_H_
#define BASE_STARTUP_H_

namespace base {

// ModuleStartup(): runs the image's start-up steps exactly once. Concurrent
// callers wait until the first call has finished. If a step throws, the
// exception reaches the caller and a later call tries again.
void ModuleStartup();

}  // namespace base

#endif  // BASE_STARTUP_H_
