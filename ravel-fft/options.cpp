// Planning options: the public-to-engine strategy mapping, the planner-mode
// dispatch and the adapters between the caller's wisdom store and the
// planners' narrow views of it.
#include <cstdint>
#include <optional>
#include <string>

#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/measure.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/options.h"
#include "ravel-fft/plan_internal.h"

namespace ravel::fft {

// Codes that name a strategy are cast straight through, so the public numbers and the engine's
// enumerators must keep equal values: 5 comes out as kBluestein. 4 and anything from 10 up, say
// 200, become kAuto, so an unknown code forces nothing instead of failing the plan.
fftypes::KernelStrategy internalStrategy(KernelStrategy s) {
  switch (s) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 9:
      return static_cast<fftypes::KernelStrategy>(s);
    default:
      return fftypes::KernelStrategy::kAuto;
  }
}

std::optional<std::string> plannerStoreView::LookupWisdom(std::int64_t size,
                                                          std::uint8_t precision,
                                                          std::uint64_t cpuFeatures) {
  return store_->LookupWisdom(size, precision, cpuFeatures);
}

std::optional<std::string> plannerMicroStoreView::LookupWisdomForCPU(
    std::int64_t size, std::uint8_t precision, std::uint64_t cpuFeatures,
    const std::string& cpuIdentifier) {
  return micro_->LookupWisdomForCPU(size, precision, cpuFeatures, cpuIdentifier);
}

std::optional<std::string> wisdomAdapter::LookupWisdom(std::int64_t size, std::uint8_t precision,
                                                       std::uint64_t cpuFeatures) {
  return store->LookupWisdom(size, precision, cpuFeatures);
}

// The store's real type is tested at each call. A plain store is still asked, but without
// cpuIdentifier, so it may answer with wisdom from another microarchitecture that has the same
// feature bits.
std::optional<std::string> wisdomAdapter::LookupWisdomForCPU(std::int64_t size,
                                                             std::uint8_t precision,
                                                             std::uint64_t cpuFeatures,
                                                             const std::string& cpuIdentifier) {
  if (auto* micro = dynamic_cast<ravel::fft::MicroarchitectureWisdomStore*>(store)) {
    return micro->LookupWisdomForCPU(size, precision, cpuFeatures, cpuIdentifier);
  }
  return store->LookupWisdom(size, precision, cpuFeatures);
}

// Works on a copy because entry is const and belongs to the caller; the other key fields, the
// algorithm and the timestamp go through unchanged.
void wisdomAdapter::Store(const planner::WisdomEntry& entry) {
  const bool micro = dynamic_cast<ravel::fft::MicroarchitectureWisdomStore*>(store) != nullptr;
  // Only stores that key on the processor identifier get it.
  WisdomEntry out = entry;
  if (!micro) out.Key.CPUIdentifier.clear();
  store->Store(out);
}

// Modes 1 to 3 go to MeasureAndSelect, 0 and anything above 3 to EstimatePlan. The adapters are
// locals that borrow options.Wisdom, so a planner must be done with them when its call returns.
template <Complex T>
planner::PlanEstimate<T> selectPlanEstimate(std::int64_t n, const cpu::Features& features,
                                            const PlanOptions& options) {
  const fftypes::KernelStrategy forced = internalStrategy(options.Strategy);
  if (options.Planner >= 1 && options.Planner <= 3) {
    // A missing store is passed on as a null recorder, since wisdomAdapter dereferences its store
    // without a check.
    if (options.Wisdom == nullptr) {
      return fft::MeasureAndSelect<T>(n, options.Planner, nullptr, forced, features);
    }
    wisdomAdapter recorder(options.Wisdom);
    return fft::MeasureAndSelect<T>(n, options.Planner, &recorder, forced, features);
  }
  if (options.Wisdom == nullptr) {
    return planner::EstimatePlan<T>(n, nullptr, forced, features);
  }
  // Tested before the plain view is used: a micro store is also a WisdomStore, so plannerStoreView
  // would accept it and the identifier would be lost from the lookup.
  if (auto* micro = dynamic_cast<ravel::fft::MicroarchitectureWisdomStore*>(options.Wisdom)) {
    plannerMicroStoreView view(micro);
    return planner::EstimatePlan<T>(n, &view, forced, features);
  }
  plannerStoreView view(options.Wisdom);
  return planner::EstimatePlan<T>(n, &view, forced, features);
}

// The template body lives in this source file, so newPlanWithFeatures links against these two
// instantiations; another element type needs its own here.
template planner::PlanEstimate<Complex64> selectPlanEstimate<Complex64>(std::int64_t,
                                                                        const cpu::Features&,
                                                                        const PlanOptions&);
template planner::PlanEstimate<Complex128> selectPlanEstimate<Complex128>(std::int64_t,
                                                                          const cpu::Features&,
                                                                          const PlanOptions&);

}  // namespace ravel::fft
