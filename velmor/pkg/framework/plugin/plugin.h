// File: velmor/pkg/framework/plugin/plugin.h
//
// Plug-in class descriptions and their class identifiers. Every plug-in class
// describes itself with an `Info` literal; `UID` derives the class's 16-byte
// identifier from the identifier string alone, so a class keeps the same
// identifier from build to build without anybody writing one down:
//
//   const plugin::Info kInfo{.ID = "com.example.delay", .Name = "Delay",
//                            .Version = "1.0.0", .Vendor = "Example",
//                            .Category = "Fx|Delay"};
//   std::array<uint8_t, 16> cid = kInfo.UID();
//
// The identifier is the MD5 digest of the identifier string's bytes with the
// high four bits of byte 6 set to 0100 and the high two bits of byte 8 set to
// 10, in digest order. Any change of the string, including its case, gives
// another identifier.
//
// Thread-safety: `UID` and `ValidateUID` are pure and may run on any thread.
// `UID` allocates nothing; `ValidateUID` returns a sentinel error.
//
// The processor that plug-ins build on is in base_processor.h.
#ifndef VELMOR_PKG_FRAMEWORK_PLUGIN_PLUGIN_H_
#define VELMOR_PKG_FRAMEWORK_PLUGIN_PLUGIN_H_

#include <array>
#include <cstdint>
#include <string>

#include "base/error.h"

namespace velmor::framework::plugin {

inline constexpr base::Sentinel ErrEmptyPluginID{"plugin ID cannot be empty"};

// Info: the description of one plug-in class, filled as a literal.
struct Info {
  std::string ID{};        // identifier string in reverse-domain form; source of UID
  std::string Name{};      // class name shown by the host
  std::string Version{};   // class version text
  std::string Vendor{};    // vendor text
  std::string Category{};  // sub-categories, for example "Fx|Spatial"

  // UID(): the 16-byte class identifier derived from `ID`. Never fails; an
  // empty `ID` gives the identifier of the digest of no bytes.
  std::array<uint8_t, 16> UID() const;

  // ValidateUID(): ErrEmptyPluginID ("plugin ID cannot be empty") when `ID`
  // is empty; nothing else about the string is checked.
  base::Status ValidateUID() const;
};

}  // namespace velmor::framework::plugin

#endif  // VELMOR_PKG_FRAMEWORK_PLUGIN_PLUGIN_H_
