// File: ravel-vecmath/internal/registry/registry.h
//
// The operation registry: one entry per implementation of the vector-math
// operations (a name, the instruction-set level it needs, a priority and one
// function per operation), kept in registration order.
//
// A consumer chooses an entry by what the entries carry: the level (which
// the processor must support, see ravel-vecmath/cpu), the priority (larger
// is preferred) and the operation fields, any of which may be empty. This
// module registers its three forms at start-up (RegisterOperations in
// ravel-vecmath/vecmath.h) and looks nothing up.
//
// Thread safety: Register takes the write side of the registry's lock,
// Entries and Sorted the read side. Register copies the entry and may
// allocate: it belongs to start-up, never to the audio thread.
#ifndef RAVEL_VECMATH_INTERNAL_REGISTRY_REGISTRY_H_
#define RAVEL_VECMATH_INTERNAL_REGISTRY_REGISTRY_H_

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "ravel-vecmath/cpu/cpu.h"
#include "ravel-vecmath/vecmath.h"

namespace ravel::vecmath::registry {

using cpu::SIMDLevel;

// OpEntry: one implementation. An empty (null) operation field means the
// implementation does not offer that operation.
struct OpEntry {
  std::string Name;
  cpu::SIMDLevel SIMDLevel = cpu::SIMDLevel::kGeneric;
  std::int64_t Priority = 0;
  BinaryBlockFunc AddBlock = nullptr;
  InPlaceBlockFunc AddBlockInPlace = nullptr;
  BinaryBlockFunc MulBlock = nullptr;
  InPlaceBlockFunc MulBlockInPlace = nullptr;
  ScaleBlockFunc ScaleBlock = nullptr;
  ScaleBlockInPlaceFunc ScaleBlockInPlace = nullptr;
  AddMulBlockFunc AddMulBlock = nullptr;
  MulAddBlockFunc MulAddBlock = nullptr;
  ScaleBlockFunc AddScaledBlockInPlace = nullptr;
  ReduceFunc MaxAbs = nullptr;
  ReduceFunc Sum = nullptr;
  DotProductFunc DotProduct = nullptr;
  BinaryBlockFunc Magnitude = nullptr;
  BinaryBlockFunc Power = nullptr;
  DitherFunc GenerateTPDF = nullptr;
  DitherFunc AddDitherTPDF = nullptr;
  RotateDecayFunc RotateDecayComplexF32 = nullptr;
  RotateDecayAccumulateFunc RotateDecayAccumulateF32 = nullptr;
};

// OpRegistry: entries in registration order. Constant-initialised, so an
// instance at namespace scope exists before any start-up code runs.
class OpRegistry {
 public:
  constexpr OpRegistry() = default;
  OpRegistry(const OpRegistry&) = delete;
  OpRegistry& operator=(const OpRegistry&) = delete;

  // Register(entry): appends a copy of the entry and marks the entries as
  // not sorted. Accepts any entry, also one whose name or level is already
  // present (both copies stay).
  void Register(const OpEntry& entry);

  // Entries(): a copy of the entries, in registration order.
  std::vector<OpEntry> Entries() const;

  // Sorted(): false whenever an entry was added since the entries were last
  // put in order (nothing in this module orders them).
  bool Sorted() const;

 private:
  mutable std::shared_mutex mu_;
  std::vector<OpEntry> entries_;
  bool sorted_ = false;
};

// Global: the process-wide registry, empty at load, alive until unload.
extern OpRegistry Global;

}  // namespace ravel::vecmath::registry

#endif  // RAVEL_VECMATH_INTERNAL_REGISTRY_REGISTRY_H_
