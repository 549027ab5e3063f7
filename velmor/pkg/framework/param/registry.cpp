/*
 * Stores parameters in a map that owns them and in a vector of raw pointers that keeps their
 * order. Add fills both under one exclusive lock, so readers see the two in step. Lookups by
 * identifier use the map, those by index the vector.
 */
#include "velmor/pkg/framework/param/registry.h"

#include <limits>
#include <mutex>

#include "base/format.h"

namespace velmor::framework::param {

base::Status Registry::Add(std::vector<std::unique_ptr<Parameter>> params) {
  std::unique_lock lock(mu_);
  for (auto& p : params) {
    if (p == nullptr) continue;
    const uint32_t id = p->ID;
    // Claims the slot before moving, so a duplicate leaves the registered parameter untouched.
    auto [it, inserted] = params_.try_emplace(id, nullptr);
    if (!inserted) return base::Unexpected(base::Errorf("%w: %d", ErrDuplicateID, id));
    it->second = std::move(p);
    order_.push_back(it->second.get());
  }
  return base::OkStatus();
}

std::pair<Parameter*, bool> Registry::GetOK(uint32_t id) const {
  std::shared_lock lock(mu_);
  auto it = params_.find(id);
  if (it == params_.end()) return {nullptr, false};
  return {it->second.get(), true};
}

Parameter* Registry::Get(uint32_t id) const { return GetOK(id).first; }

std::pair<double, bool> Registry::GetNormalized(uint32_t id) const {
  // Get takes and releases the lock itself; locking the mutex again on the same thread would be
  // undefined behaviour.
  Parameter* p = Get(id);
  if (p == nullptr) return {0.0, false};
  return {p->GetNormalized(), true};
}

Parameter* Registry::GetByIndex(int32_t index) const {
  std::shared_lock lock(mu_);
  if (index < 0 || static_cast<size_t>(index) >= order_.size()) return nullptr;
  return order_[static_cast<size_t>(index)];
}

int32_t Registry::Count() const {
  std::shared_lock lock(mu_);
  constexpr size_t kMax = std::numeric_limits<int32_t>::max();
  // Caps the count so that the narrowing cast cannot turn negative.
  return static_cast<int32_t>(order_.size() < kMax ? order_.size() : kMax);
}

std::vector<Parameter*> Registry::All() const {
  std::shared_lock lock(mu_);
  return order_;
}

std::unique_ptr<Registry> NewRegistry() { return std::make_unique<Registry>(); }

}  // namespace velmor::framework::param
