#include "velmor/pkg/plugin/table.h"

#include <atomic>
#include <mutex>
#include <new>

#include "velmor/pkg/plugin/component.h"

namespace velmor::plugin {

namespace {

struct componentChunk {
  std::atomic<componentWrapper*> slots[kComponentChunk];
};

// The chunk pointers; chunks are made on demand and live until unload.
constinit std::atomic<componentChunk*> componentTable[kComponentChunks] = {};

constinit std::mutex componentsMu;
constinit uintptr_t nextID = 1;  // guarded by componentsMu

// Frees the chunks when the module is unloaded (no host call runs then).
struct chunkReaper {
  ~chunkReaper() {
    for (std::atomic<componentChunk*>& chunk : componentTable) delete chunk.exchange(nullptr);
  }
};

// storeComponent(id, value): puts `value` into the slot of `id`, making its
// chunk when needed; false when no chunk can be made. Under componentsMu.
bool storeComponent(uintptr_t id, componentWrapper* value) {
  std::atomic<componentChunk*>& chunkRef = componentTable[id / kComponentChunk];
  componentChunk* chunk = chunkRef.load(std::memory_order_relaxed);
  if (chunk == nullptr) {
    if (value == nullptr) return true;
    static chunkReaper reaper;
    chunk = new (std::nothrow) componentChunk{};
    if (chunk == nullptr) return false;
    chunkRef.store(chunk, std::memory_order_release);
  }
  chunk->slots[id % kComponentChunk].store(value, std::memory_order_release);
  return true;
}

}  // namespace

uintptr_t registerComponent(componentWrapper* wrapper) noexcept {
  if (wrapper == nullptr) return 0;
  std::lock_guard lock(componentsMu);
  const uintptr_t id = nextID;
  if (id >= kComponentChunk * kComponentChunks) return 0;
  // The identifier is in the wrapper before the slot publishes it.
  wrapper->id = id;
  if (!storeComponent(id, wrapper)) {
    wrapper->id = 0;
    return 0;
  }
  ++nextID;
  return id;
}

std::unique_ptr<componentWrapper> unregisterComponent(uintptr_t id) noexcept {
  std::lock_guard lock(componentsMu);
  componentWrapper* found = lookupComponent(id);
  if (found == nullptr) return nullptr;
  storeComponent(id, nullptr);
  return std::unique_ptr<componentWrapper>(found);
}

componentWrapper* lookupComponent(uintptr_t id) noexcept {
  // Identifiers taken as signed numbers must be positive.
  if (id == 0 || static_cast<intptr_t>(id) < 0 || id >= kComponentChunk * kComponentChunks) return nullptr;
  const componentChunk* chunk = componentTable[id / kComponentChunk].load(std::memory_order_acquire);
  if (chunk == nullptr) return nullptr;
  return chunk->slots[id % kComponentChunk].load(std::memory_order_acquire);
}

componentWrapper::componentWrapper() = default;
componentWrapper::~componentWrapper() = default;

}  // namespace velmor::plugin
