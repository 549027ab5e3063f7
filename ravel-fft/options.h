// File: ravel-fft/options.h
//
// Planning options and wisdom stores of the FFT library (included by
// ravel-fft/fft.h; include that header, not this one).
//
// PlanOptions chooses the planner (the untimed estimate, or the measuring
// planner at one of three effort levels), an optional forced strategy and an
// optional wisdom store: an object of the caller's that remembers which
// algorithm won for a size, precision and processor. The library supplies no
// store and no wisdom format; callers implement WisdomStore (or
// MicroarchitectureWisdomStore, which also keys on the CPU identifier).
//
// Options are read once, while a plan is built; a plan keeps no reference to
// them or to the store. Plans may be built on several threads at once, each
// calling the store from its own thread: a shared store serialises itself.
#ifndef RAVEL_FFT_OPTIONS_H_
#define RAVEL_FFT_OPTIONS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ravel::fft {

// PlannerMode: 0 untimed estimate; 1, 2, 3 the measuring planner with that
// effort (rising); any larger value behaves as 0.
using PlannerMode = std::uint8_t;

// KernelStrategy (public code): 0 not forced; 1 DIT, 2 Stockham, 3 six-step,
// 5 Bluestein, 6 recursive, 7 split radix, 8 four-step, 9 mixed radix force
// that strategy; 4 and every value above 9 force nothing.
using KernelStrategy = std::uint8_t;

// WisdomKey: what a wisdom entry is stored under. Precision 0 is single,
// 1 double; CPUFeatures has bit 0 SSE2, bit 1 SSE3, bit 2 AVX2, bit 3
// AVX-512, bit 4 NEON; CPUIdentifier names the microarchitecture (empty for
// stores that do not key on it).
struct WisdomKey {
  std::int64_t Size = 0;
  std::uint8_t Precision = 0;
  std::uint64_t CPUFeatures = 0;
  std::string CPUIdentifier;
};

// WisdomEntry: one remembered choice. Algorithm is a codelet signature, a
// strategy name, or forward name "/" inverse name.
struct WisdomEntry {
  WisdomKey Key;
  std::string Algorithm;
  std::chrono::system_clock::time_point Timestamp;
};

// WisdomStore: a caller's store of planning wisdom.
class WisdomStore {
 public:
  virtual ~WisdomStore() = default;

  // Lookup(key): the entry stored under key, or nullopt. The library never
  // calls it; it exists for callers and stores.
  virtual std::optional<WisdomEntry> Lookup(const WisdomKey& key) = 0;

  // LookupWisdom(size, precision, cpuFeatures): the algorithm name stored for
  // these values, or nullopt.
  virtual std::optional<std::string> LookupWisdom(
      std::int64_t size, std::uint8_t precision,
      std::uint64_t cpuFeatures) = 0;

  // Store(entry): remembers an entry. Failures are the store's own business.
  virtual void Store(const WisdomEntry& entry) = 0;
};

// MicroarchitectureWisdomStore: a store that also keys on the CPU identifier.
// The planner asks LookupWisdomForCPU instead of LookupWisdom, and entries
// stored by the measuring planner carry the identifier.
class MicroarchitectureWisdomStore : public WisdomStore {
 public:
  virtual std::optional<std::string> LookupWisdomForCPU(
      std::int64_t size, std::uint8_t precision, std::uint64_t cpuFeatures,
      const std::string& cpuIdentifier) = 0;
};

// PlanOptions: how a plan is planned. The default value is the one NewPlan
// uses: untimed estimate, no forced strategy, no store. Wisdom is borrowed
// for the construction only.
struct PlanOptions {
  PlannerMode Planner = 0;
  KernelStrategy Strategy = 0;
  WisdomStore* Wisdom = nullptr;
};

}  // namespace ravel::fft

#endif  // RAVEL_FFT_OPTIONS_H_
