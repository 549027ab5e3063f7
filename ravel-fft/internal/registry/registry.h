// File: ravel-fft/internal/registry/registry.h
//
// The codelet registry: the process-wide catalogue of size-specific transform
// routines ("codelets"), one registry per precision: Registry64() for
// single-precision and Registry128() for double-precision data.
//
// Every row is registered whatever the processor; the processor decides at
// lookup time. Each size keeps its rows ordered by rank (the row's RankLevel
// when non-zero, else its SIMDLevel, and -1 for RankBelowGeneric), highest
// first, then by Priority, highest first, rows equal in both keeping their
// registration order. Lookup(size, features) returns the first row whose
// Priority is not negative and whose SIMDLevel the features support.
//
// Thread safety: Register serialises on a mutex and publishes a new immutable
// map with one atomic store; Lookup and List take no lock and allocate
// nothing, and see either the complete old or the complete new map. Published
// maps and lists are never changed or freed while the registry lives, so the
// pointers and spans that Lookup and List return stay valid for the life of
// the registry (for Registry64/Registry128: until the module is unloaded).
//
// Registry64() and Registry128() create both process registries on the first
// call of either (thread-safe) and fill them there with the codelet
// library's rows (fillCodeletRegistries), so every image sees the same rows
// whatever order its start-up runs in.
#ifndef RAVEL_FFT_INTERNAL_REGISTRY_REGISTRY_H_
#define RAVEL_FFT_INTERNAL_REGISTRY_REGISTRY_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::registry {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::KernelStrategy;

// SIMDLevel: the instruction set a routine needs. Any other value may occur;
// it is never usable.
enum class SIMDLevel : std::uint8_t {
  kGeneric = 0,  // "generic": no requirement
  kSSE2 = 1,     // "sse2": HasSSE2
  kSSE3 = 2,     // "sse3": HasSSE3
  kAVX2 = 3,     // "avx2": HasAVX2 and HasFMA
  kAVX512 = 4,   // "avx512": HasAVX512, HasAVX2 and HasFMA
  kNEON = 5,     // "neon": HasNEON
};

// String(level): the names above, "unknown" for any other value.
std::string_view String(SIMDLevel level);

// KernelType: what kind of routine a row holds; informational only.
enum class KernelType : std::int64_t {
  kCore = 0,  // "core": a single butterfly
  kDIT = 1,   // "dit": a decimation-in-time routine of several stages
};

// String(type): "core", "dit", or "unknown".
std::string_view String(KernelType type);

// TwiddleSizeFunc: entries of a row's prepared twiddle table for length n
// (0 or less: the row uses the plain table for n).
using TwiddleSizeFunc = std::int64_t (*)(std::int64_t n);

// PrepareTwiddleFunc<T>: fills a row's prepared table for n and a direction;
// writes nothing when n is not served or dst is too short.
template <Complex T>
using PrepareTwiddleFunc = void (*)(std::int64_t n, bool inverse,
                                    std::span<T> dst);

// SupportsLevel(level, features): the level test. With ForceGeneric only
// level 0 passes; otherwise level 0 always passes, levels 1 to 5 when their
// requirement holds (level 3 needs both HasAVX2 and HasFMA; level 4 needs
// HasAVX512 and both of those, as the AVX-512 kernels use AVX2 and FMA
// instructions too), any other never.
bool SupportsLevel(SIMDLevel level, const cpu::Features& features);

// CodeletEntry<T>: one registry row.
template <Complex T>
struct CodeletEntry {
  // The transform length the row serves.
  std::int64_t Size = 0;
  CodeletFunc<T> Forward = nullptr;
  CodeletFunc<T> Inverse = nullptr;
  // The strategy the row implements (every registered row: DIT).
  KernelStrategy Algorithm = KernelStrategy::kAuto;
  // The instruction set the routines need; the level test reads this field.
  registry::SIMDLevel SIMDLevel = registry::SIMDLevel::kGeneric;
  // The row's name, e.g. "dit512_radix8ladder_avx2": the algorithm name plans
  // report and the key under which planning wisdom binds the row.
  std::string Signature;
  // Preference among rows of one rank, higher first; negative disables.
  std::int64_t Priority = 0;
  registry::KernelType KernelType = registry::KernelType::kCore;
  // When non-zero, the level under which the row sorts instead of SIMDLevel.
  registry::SIMDLevel RankLevel = registry::SIMDLevel::kGeneric;
  // When set, the row sorts below every generic row.
  bool RankBelowGeneric = false;
  // Prepared twiddle table: both set or both empty.
  TwiddleSizeFunc TwiddleSize = nullptr;
  PrepareTwiddleFunc<T> PrepareTwiddle = nullptr;

  // rank(): -1 with RankBelowGeneric, else RankLevel when non-zero, else
  // SIMDLevel.
  int rank() const {
    if (RankBelowGeneric) return -1;
    if (RankLevel != registry::SIMDLevel::kGeneric) {
      return static_cast<int>(RankLevel);
    }
    return static_cast<int>(SIMDLevel);
  }
};

using CodeletEntry64 = CodeletEntry<Complex64>;
using CodeletEntry128 = CodeletEntry<Complex128>;

// CodeletRegistry<T>: see the file comment. Neither copyable nor movable.
template <Complex T>
class CodeletRegistry {
 public:
  CodeletRegistry();
  ~CodeletRegistry();
  CodeletRegistry(const CodeletRegistry&) = delete;
  CodeletRegistry& operator=(const CodeletRegistry&) = delete;

  // Register(entry): adds one row; never rejects a row (duplicates stay and
  // sort like any other row). Takes effect for every lookup that starts after
  // it returns.
  void Register(CodeletEntry<T> entry);

  // RegisterTable(rows): the same as Register for each row in order, with
  // one published map for the whole table.
  void RegisterTable(std::span<const CodeletEntry<T>> rows);

  // Lookup(size, features): the best usable row for a size, or nullptr.
  // Lock-free, allocation-free; the row stays valid for the registry's life.
  // Callers pass cpu::DetectFeatures() (so a test override reaches them).
  const CodeletEntry<T>* Lookup(std::int64_t size,
                                const cpu::Features& features) const;

  // List(size): the published, ordered rows of a size (empty when none), for
  // callers that walk them with SupportsLevel themselves. Lock-free; the
  // span stays valid for the registry's life.
  std::span<const CodeletEntry<T>> List(std::int64_t size) const;

 private:
  using Rows = std::vector<CodeletEntry<T>>;
  struct Map;

  std::mutex mu_;  // serialises Register
  std::atomic<const Map*> published_;
  // Every map and list ever published, owned here (guarded by mu_), so that
  // a lock-free reader never sees one freed.
  std::vector<std::unique_ptr<const Map>> maps_;
  std::vector<std::unique_ptr<const Rows>> rows_;
};

extern template class CodeletRegistry<Complex64>;
extern template class CodeletRegistry<Complex128>;

// NewCodeletRegistry<T>(): a registry whose map is empty.
template <Complex T>
std::unique_ptr<CodeletRegistry<T>> NewCodeletRegistry() {
  return std::make_unique<CodeletRegistry<T>>();
}

// Registry64(), Registry128(): the two process-wide registries, created and
// filled on the first call of either.
CodeletRegistry<Complex64>& Registry64();
CodeletRegistry<Complex128>& Registry128();

// fillCodeletRegistries(r64, r128): registers every codelet row of the
// library, in its fixed order. Defined by the codelet library
// (ravel-fft/internal/kernels/codelet_registry.cpp); called once, on the
// registries' creation. It must not call Registry64() or Registry128().
void fillCodeletRegistries(CodeletRegistry<Complex64>& r64, CodeletRegistry<Complex128>& r128);

// RegistryOf<T>(): Registry64() or Registry128() by element type.
template <Complex T>
CodeletRegistry<T>& RegistryOf() {
  if constexpr (std::same_as<T, Complex64>) {
    return Registry64();
  } else {
    return Registry128();
  }
}

}  // namespace ravel::fft::registry

#endif  // RAVEL_FFT_INTERNAL_REGISTRY_REGISTRY_H_
