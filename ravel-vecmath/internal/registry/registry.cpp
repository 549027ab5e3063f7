/*
 * Registration appends under the exclusive lock and readers copy under the shared one, so a
 * returned list stays valid when later registrations reallocate the original.
 */
#include "ravel-vecmath/internal/registry/registry.h"

#include <mutex>

namespace ravel::vecmath::registry {

constinit OpRegistry Global;

void OpRegistry::Register(const OpEntry& entry) {
  std::unique_lock lock(mu_);
  entries_.push_back(entry);
  sorted_ = false;
}

std::vector<OpEntry> OpRegistry::Entries() const {
  std::shared_lock lock(mu_);
  return entries_;
}

bool OpRegistry::Sorted() const {
  std::shared_lock lock(mu_);
  return sorted_;
}

}  // namespace ravel::vecmath::registry
