// File: ravel-fft/internal/planner/planner.h
//
// The untimed planner: decides how a transform of length n is computed,
// either with a forward and inverse codelet pair from the codelet registry
// (found directly or named by planning wisdom) or with a strategy of the
// general engines. The result is a PlanEstimate from which plan construction
// builds its executor. The same package resolves a requested strategy into the
// one actually used for a length (ResolveKernelStrategyWithDefault), which the
// engines' kernel selectors call on every transform.
//
// Thread safety: every function may run on any thread at once; the planner
// only reads constant tables and the registry's published map. A wisdom store
// passed in is called from the caller's thread; its own thread safety is its
// business. EstimatePlan never fails: its last step always gives a strategy.
// ResolveKernelStrategyWithDefault and MixedRadixEligible allocate nothing.
#ifndef RAVEL_FFT_INTERNAL_PLANNER_PLANNER_H_
#define RAVEL_FFT_INTERNAL_PLANNER_PLANNER_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ravel-fft/options.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::fft::planner {

using fftypes::CodeletFunc;
using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::KernelStrategy;

// PlanEstimate<T>: the planner's answer. Without codelets it tells plan
// construction to run the executor of `Strategy`.
template <Complex T>
struct PlanEstimate {
  CodeletFunc<T> ForwardCodelet = nullptr;
  CodeletFunc<T> InverseCodelet = nullptr;
  // The name the plan reports: a row's Signature, a strategy name, or
  // forward name "/" inverse name when the directions differ.
  std::string Algorithm;
  std::string ForwardAlgorithm;
  std::string InverseAlgorithm;
  KernelStrategy Strategy = KernelStrategy::kAuto;
  registry::TwiddleSizeFunc ForwardTwiddleSize = nullptr;
  registry::PrepareTwiddleFunc<T> ForwardPrepareTwiddle = nullptr;
  registry::TwiddleSizeFunc InverseTwiddleSize = nullptr;
  registry::PrepareTwiddleFunc<T> InversePrepareTwiddle = nullptr;
};

// ---------------------------------------------------------------------------
// Wisdom as the planner sees it: narrow views of the caller's store.

// WisdomKey and WisdomEntry are the library's public records (options.h):
// the planner and the measuring planner read and write the same values.
using ::ravel::fft::WisdomEntry;
using ::ravel::fft::WisdomKey;

// WisdomStore: the planner's view of a store: LookupWisdom only. The answer
// is the stored algorithm name, or nullopt when nothing is stored.
class WisdomStore {
 public:
  virtual ~WisdomStore() = default;
  virtual std::optional<std::string> LookupWisdom(
      std::int64_t size, std::uint8_t precision, std::uint64_t cpuFeatures) = 0;
};

// MicroarchitectureWisdomStore: offered in addition by stores that key on the
// CPU identifier too. When the store passed to EstimatePlan also derives from
// this class, the planner asks LookupWisdomForCPU instead of LookupWisdom.
class MicroarchitectureWisdomStore {
 public:
  virtual ~MicroarchitectureWisdomStore() = default;
  virtual std::optional<std::string> LookupWisdomForCPU(
      std::int64_t size, std::uint8_t precision, std::uint64_t cpuFeatures,
      const std::string& cpuIdentifier) = 0;
};

// CPUFeatureMask(features): bit 0 HasSSE2, bit 1 HasSSE3, bit 2 HasAVX2,
// bit 3 HasAVX512, bit 4 HasNEON.
std::uint64_t CPUFeatureMask(const cpu::Features& features);

// WisdomPrecision<T>(): 0 for single, 1 for double precision.
template <Complex T>
constexpr std::uint8_t WisdomPrecision() {
  return std::same_as<T, Complex128> ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Strategy names and resolution

// StrategyAlgorithmName(s): "dit_fallback", "stockham", "sixstep",
// "bluestein", "recursive", "splitradix", "fourstep", "mixedradix" for
// 1, 2, 3, 5, 6, 7, 8, 9; "unknown" for any other code.
std::string_view StrategyAlgorithmName(KernelStrategy s);

// AlgorithmNameStrategy(name): the inverse; nullopt for any other name.
std::optional<KernelStrategy> AlgorithmNameStrategy(std::string_view name);

// MixedRadixEligible(n): true when the mixed-radix engine takes n: n > 0 with
// prime factors among 2, 3, 5, 7, 11 only, and, when 7 or 11 divides n,
// mixedRadix7And11Wins(n).
bool MixedRadixEligible(std::int64_t n);

// mixedRadix7And11Wins(n): true above 2^61, for multiples of 8, and when the
// padded power-of-two length P (smallest power of two >= 2n-1) leaves
// P - 2n >= (n+1)/2.
bool mixedRadix7And11Wins(std::int64_t n);

// ResolveKernelStrategyWithDefault(n, s): the strategy actually used for n
// when s is requested ("by size" below is DIT up to 1024, Stockham above):
//   n not a power of two and mixed-radix eligible: 5 and 6 stay, all else 9;
//   0 -> by size; 3 -> by size unless n is a perfect square > 0;
//   8 -> by size when n < 4 or not a power of two; 9 -> by size;
//   any other code unchanged.
KernelStrategy ResolveKernelStrategyWithDefault(std::int64_t n,
                                                KernelStrategy s);

// resolveKernelStrategy(n, s): the same resolution (the planner's own name).
inline KernelStrategy resolveKernelStrategy(std::int64_t n, KernelStrategy s) {
  return ResolveKernelStrategyWithDefault(n, s);
}

// ---------------------------------------------------------------------------
// Estimation

// EstimatePlan<T>(n, wisdom, forcedStrategy, features): the untimed choice
// for length n. wisdom may be null; forcedStrategy 0 means not forced.
// Reads RegistryOf<T>(). Steps: lengths neither power of two nor mixed-radix
// eligible give Bluestein at once; then wisdom (directional "F/I", a row
// Signature, or a strategy name); then the registry's best row; else the
// resolved strategy.
template <Complex T>
PlanEstimate<T> EstimatePlan(std::int64_t n, WisdomStore* wisdom,
                             KernelStrategy forcedStrategy,
                             const cpu::Features& features);

// estimatePlanWithRegistry<T>(reg, ...): EstimatePlan against a given
// registry (EstimatePlan passes RegistryOf<T>()).
template <Complex T>
PlanEstimate<T> estimatePlanWithRegistry(
    const registry::CodeletRegistry<T>& reg, std::int64_t n,
    WisdomStore* wisdom, KernelStrategy forcedStrategy,
    const cpu::Features& features);

// estimateFromEntry<T>(row): the estimate that a registry row gives: its
// Forward and Inverse as the codelets, its Signature as all three names, its
// Algorithm as Strategy, its twiddle functions for both directions.
template <Complex T>
PlanEstimate<T> estimateFromEntry(const registry::CodeletEntry<T>& row);

// strategyEstimate<T>(s): the estimate without codelets for strategy s, all
// three names StrategyAlgorithmName(s).
template <Complex T>
PlanEstimate<T> strategyEstimate(KernelStrategy s);

extern template PlanEstimate<Complex64> EstimatePlan<Complex64>(
    std::int64_t, WisdomStore*, KernelStrategy, const cpu::Features&);
extern template PlanEstimate<Complex128> EstimatePlan<Complex128>(
    std::int64_t, WisdomStore*, KernelStrategy, const cpu::Features&);
extern template PlanEstimate<Complex64> estimatePlanWithRegistry<Complex64>(
    const registry::CodeletRegistry<Complex64>&, std::int64_t, WisdomStore*,
    KernelStrategy, const cpu::Features&);
extern template PlanEstimate<Complex128> estimatePlanWithRegistry<Complex128>(
    const registry::CodeletRegistry<Complex128>&, std::int64_t, WisdomStore*,
    KernelStrategy, const cpu::Features&);
extern template PlanEstimate<Complex64> estimateFromEntry<Complex64>(
    const registry::CodeletEntry<Complex64>&);
extern template PlanEstimate<Complex128> estimateFromEntry<Complex128>(
    const registry::CodeletEntry<Complex128>&);
extern template PlanEstimate<Complex64> strategyEstimate<Complex64>(
    KernelStrategy);
extern template PlanEstimate<Complex128> strategyEstimate<Complex128>(
    KernelStrategy);

}  // namespace ravel::fft::planner

#endif  // RAVEL_FFT_INTERNAL_PLANNER_PLANNER_H_
