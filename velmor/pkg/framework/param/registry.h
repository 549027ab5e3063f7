// File: velmor/pkg/framework/param/registry.h
//
// The `Registry` holds a processor's parameters by identifier and in
// registration order; a parameter's index (the order in which the host
// enumerates parameters) is its position in that order. The registry owns its
// parameters; they live as long as the registry, never move and are never
// removed, so a `Parameter*` handed out stays valid for the registry's life.
//
//   auto reg = param::NewRegistry();
//   if (auto st = reg->Add(param::New(1, "Gain").Build()); !st) { ... }
//   if (auto [p, ok] = reg->GetOK(1); ok) p->SetNormalized(0.5);
//
// Thread-safety: `Add` takes the write lock, every lookup the read lock, so
// lookups from the user-interface and audio threads run side by side. Values
// are read and written through the parameters without the registry's lock.
// Lookups allocate nothing (`All` allocates its list); `Add` allocates.
#ifndef VELMOR_PKG_FRAMEWORK_PARAM_REGISTRY_H_
#define VELMOR_PKG_FRAMEWORK_PARAM_REGISTRY_H_

#include <concepts>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "velmor/pkg/framework/param/param.h"

namespace velmor::framework::param {

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Add(params): registers the parameters in the given order, taking
  // ownership. A parameter whose ID is already registered stops the call with
  // "parameter ID already registered: <id>" (wrapping ErrDuplicateID): the
  // parameters before it stay registered, it and those after it are not
  // added (and are destroyed with the argument). Null entries are skipped.
  base::Status Add(std::vector<std::unique_ptr<Parameter>> params);

  // Add(p1, p2, ...): the same for a list of arguments.
  template <std::same_as<std::unique_ptr<Parameter>>... Ps>
  base::Status Add(Ps... params) {
    std::vector<std::unique_ptr<Parameter>> list;
    list.reserve(sizeof...(Ps));
    (list.push_back(std::move(params)), ...);
    return Add(std::move(list));
  }

  // GetOK(id): the parameter and true, or nullptr and false.
  std::pair<Parameter*, bool> GetOK(uint32_t id) const;
  // Get(id): the parameter, or nullptr.
  Parameter* Get(uint32_t id) const;
  // GetNormalized(id): the parameter's normalised value and true, or 0 and
  // false for an unknown identifier.
  std::pair<double, bool> GetNormalized(uint32_t id) const;
  // GetByIndex(index): the parameter at that position of the registration
  // order; nullptr for a negative index or one at or beyond Count().
  Parameter* GetByIndex(int32_t index) const;
  // Count(): the number of parameters.
  int32_t Count() const;
  // All(): a new list of all parameters in registration order; later
  // registrations do not change it.
  std::vector<Parameter*> All() const;

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<uint32_t, std::unique_ptr<Parameter>> params_;
  std::vector<Parameter*> order_;  // registration order
};

// NewRegistry(): an empty registry.
std::unique_ptr<Registry> NewRegistry();

}  // namespace velmor::framework::param

#endif  // VELMOR_PKG_FRAMEWORK_PARAM_REGISTRY_H_
