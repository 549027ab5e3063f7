// File: velmor/pkg/plugin/classes.h
//
// The factory's class list: built by RegisterClasses (plugin.h) and read by
// the factory entries on any host thread with one atomic load. A published
// list is never changed; a later registration publishes a new list, and
// lists replaced that way stay alive until the module is unloaded (readers
// may still hold them).
#ifndef VELMOR_PKG_PLUGIN_CLASSES_H_
#define VELMOR_PKG_PLUGIN_CLASSES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmor/pkg/plugin/plugin.h"

namespace velmor::plugin {

// factoryClass: one class of the factory.
struct factoryClass {
  std::shared_ptr<const Plugin> plugin;
  std::array<uint8_t, 16> cid;  // class identifier, derived from the Info's ID
  std::string name;             // the Info's Name, read at registration
};

using factoryClassList = std::vector<factoryClass>;

// loadFactoryClasses(): the published class list, or null before the first
// successful registration. Lock-free.
const factoryClassList* loadFactoryClasses() noexcept;

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_CLASSES_H_
