// File: ravel-fft/plan_internal.h
//
// Inside Plan and FastPlan (package-private; callers use ravel-fft/fft.h):
// the plans' state, the construction routine that takes processor features
// and planning options, the planner-mode dispatch and the wisdom adapter.
//
// newPlanWithFeatures is what NewPlan runs with the detected features and
// empty options; tests call it directly to plan for another processor, to
// force a strategy, to reach the measuring planner or to pass a wisdom store.
#ifndef RAVEL_FFT_PLAN_INTERNAL_H_
#define RAVEL_FFT_PLAN_INTERNAL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "ravel-fft/executors.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/measure.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/options.h"

namespace ravel::fft {

// kMaxPlanLength: the longest length NewPlan and NewFastPlan serve, 2^56. A
// plan's largest work buffer holds fewer than 4n elements of at most 16
// bytes (Bluestein pads to m < 4n), so up to this length every buffer stays
// below 2^62 bytes, within the largest object a 64-bit process can have, and
// construction fails only when memory runs out (std::bad_alloc). Longer
// lengths could never be served: they answer ErrInvalidLength before
// anything is planned or allocated.
inline constexpr std::int64_t kMaxPlanLength = std::int64_t{1} << 56;

// overlapsApart(dst, src, n): true when the first n elements of dst and src
// share memory without starting at the same element. Transforms then copy
// src into dst first (memmove) and run in place, which every executor and
// codelet supports: the result is the transform of src as it was.
template <Complex T>
bool overlapsApart(const T* dst, const T* src, std::size_t n) {
  if (dst == src || n == 0) return false;
  const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst);
  const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
  const std::uintptr_t bytes = n * sizeof(T);
  return d < s + bytes && s < d + bytes;
}

// planState<T>: everything a Plan holds. Immutable after construction apart
// from the scratch cache (and the plan-owned buffers, which Reset zeroes).
template <Complex T>
struct planState {
  planState(std::int64_t n, std::int64_t scratchLen, std::int64_t subScratchLen)
      : n(n), scratchLen(scratchLen), subScratchLen(subScratchLen),
        scratchPool(scratchLen, subScratchLen) {}

  // planCall: what one checked transform runs after the plan's codelet,
  // with the call's scratch set.
  using planCall = void (*)(const planState& s, std::span<T> dst, std::span<const T> src,
                            std::span<T> scratch, std::span<T> sub);

  std::int64_t n = 0;
  std::unique_ptr<planExecutor<T>> exec;
  // Bound at construction: for the kernel executor what follows its codelet
  // (packed transform, bound kernel) called directly, else the executor.
  planCall forwardCall = nullptr;
  planCall inverseCall = nullptr;
  // Tried first by Forward / Inverse; set only with the kernel executor.
  CodeletFunc<T> forwardCodelet = nullptr;
  CodeletFunc<T> inverseCodelet = nullptr;
  std::span<const T> codeletTwiddleForward;
  std::span<const T> codeletTwiddleInverse;
  std::string algorithm;
  std::string forwardAlgorithm;
  std::string inverseAlgorithm;
  fftypes::KernelStrategy kernelStrategy = fftypes::KernelStrategy::kAuto;
  // The plan's twiddle table, 64-byte aligned; empty for Bluestein and
  // Rader plans. twiddleBacking keeps it alive: kernel plans share the plain
  // table of their length with every other live plan of that length and
  // precision (sharedTwiddleFactors), recursive plans hold their own.
  std::span<const T> twiddle;
  std::shared_ptr<const memory::AlignedBuffer<T>> twiddleBacking;
  // Plan-owned work buffers: left empty by every constructor of this
  // library (calls then take a set from scratchPool); when scratch is set,
  // calls use these three instead.
  mutable memory::AlignedBuffer<T> scratch;
  mutable memory::AlignedBuffer<T> stridedScratch;
  mutable memory::AlignedBuffer<T> subScratch;
  std::int64_t scratchLen = 0;
  std::int64_t subScratchLen = 0;
  mutable residentCache<T> scratchPool;
};

// fastPlanState<T>: everything a FastPlan holds.
template <Complex T>
struct fastPlanState {
  std::int64_t n = 0;
  memory::AlignedBuffer<T> twiddle;  // plain n-point table
  std::span<const T> codeletTwiddleForward;
  std::span<const T> codeletTwiddleInverse;
  memory::AlignedBuffer<T> codeletTwiddleForwardBacking;  // empty when plain
  memory::AlignedBuffer<T> codeletTwiddleInverseBacking;  // empty when plain
  memory::AlignedBuffer<T> scratch;                       // n elements
  CodeletFunc<T> forwardFunc = nullptr;
  CodeletFunc<T> inverseFunc = nullptr;
  std::string algorithm;
  fftypes::KernelStrategy strategy = fftypes::KernelStrategy::kAuto;
};

// planAccess: the package's way into a plan's state (tests and the
// constructors).
struct planAccess {
  template <Complex T>
  static Plan<T> makePlan(std::unique_ptr<planState<T>> state) {
    return Plan<T>(std::move(state));
  }
  template <Complex T>
  static FastPlan<T> makeFastPlan(std::unique_ptr<fastPlanState<T>> state) {
    return FastPlan<T>(std::move(state));
  }
  template <Complex T>
  static planState<T>& state(Plan<T>& plan) {
    return const_cast<planState<T>&>(plan.state());
  }
  template <Complex T>
  static fastPlanState<T>& state(FastPlan<T>& plan) {
    return plan.state();
  }
};

// newPlanWithFeatures<T>(n, features, options): plan construction for the
// given processor features and options.
template <Complex T>
std::expected<Plan<T>, base::Error> newPlanWithFeatures(std::int64_t n,
                                                        const cpu::Features& features,
                                                        const PlanOptions& options);

// sharedTwiddleFactors<T>(n): math::ComputeTwiddleFactors(n), shared by the
// live plans of length n: while one of them holds the table, a further plan
// gets the same table; the table goes with the last plan that holds it. Safe
// for concurrent use (a mutex-guarded map of weak references; the table is
// computed outside the lock, and the first one stored wins).
template <Complex T>
std::shared_ptr<const memory::AlignedBuffer<T>> sharedTwiddleFactors(std::int64_t n);

// strategyName(s): the strategy's name in Plan::String: "DIT", "Stockham",
// "SixStep", "Bluestein", "Recursive", "SplitRadix", "FourStep",
// "MixedRadix" for 1, 2, 3, 5, 6, 7, 8, 9; "auto" for any other code.
std::string_view strategyName(fftypes::KernelStrategy s);

// internalStrategy(s): the engines' code of a public strategy code: 1, 2, 3,
// 5, 6, 7, 8, 9 keep their value, every other code is 0 (not forced).
fftypes::KernelStrategy internalStrategy(KernelStrategy s);

// padShape: a padded-length shape odd x 2^k, used once the power-of-two
// padding reaches minPow2.
struct padShape {
  std::int64_t odd = 0;
  std::int64_t minPow2 = 0;
};

// padShapes: the shapes tried, in order.
inline constexpr std::array<padShape, 2> padShapes = {{{3, 512}, {15, 8192}}};

// cheapestPaddedLength(minM): the padded length of a Bluestein convolution
// covering minM = 2n - 1 points: the next power of two P >= minM, unless
// the largest 3 x 2^k below P (when P >= 512) or else the largest 15 x 2^k
// below P (when P >= 8192) still covers minM.
std::int64_t cheapestPaddedLength(std::int64_t minM);

// largestMultipleBelow(odd, p): the largest odd x 2^k below p (odd doubled
// while it is at most (p - 1) / 2); nullopt when odd >= p.
std::optional<std::int64_t> largestMultipleBelow(std::int64_t odd, std::int64_t p);

// selectPlanEstimate<T>(n, features, options): the planner-mode dispatch:
// mode 0 and modes above 3 ask the untimed planner (with the options' store
// and forced strategy), modes 1 to 3 the measuring planner (recording
// through a wisdomAdapter when a store is given).
template <Complex T>
planner::PlanEstimate<T> selectPlanEstimate(std::int64_t n, const cpu::Features& features,
                                            const PlanOptions& options);

// plannerStoreView: a public store as the untimed planner sees it
// (LookupWisdom only); plannerMicroStoreView also offers LookupWisdomForCPU,
// for stores that are MicroarchitectureWisdomStores.
class plannerStoreView : public planner::WisdomStore {
 public:
  explicit plannerStoreView(ravel::fft::WisdomStore* store) : store_(store) {}
  std::optional<std::string> LookupWisdom(std::int64_t size, std::uint8_t precision,
                                          std::uint64_t cpuFeatures) override;

 private:
  ravel::fft::WisdomStore* store_;
};

class plannerMicroStoreView final : public plannerStoreView,
                                    public planner::MicroarchitectureWisdomStore {
 public:
  explicit plannerMicroStoreView(ravel::fft::MicroarchitectureWisdomStore* store)
      : plannerStoreView(store), micro_(store) {}
  std::optional<std::string> LookupWisdomForCPU(std::int64_t size, std::uint8_t precision,
                                                std::uint64_t cpuFeatures,
                                                const std::string& cpuIdentifier) override;

 private:
  ravel::fft::MicroarchitectureWisdomStore* micro_;
};

// wisdomAdapter: the measuring planner's recorder around a public store.
// LookupWisdomForCPU asks a MicroarchitectureWisdomStore with the identifier
// and any other store without it; Store passes the entry on, with the CPU
// identifier only for a MicroarchitectureWisdomStore. Failures of the store
// are its own; the adapter reports nothing.
class wisdomAdapter final : public fft::WisdomRecorder,
                            public planner::MicroarchitectureWisdomStore {
 public:
  explicit wisdomAdapter(ravel::fft::WisdomStore* store) : store(store) {}

  std::optional<std::string> LookupWisdom(std::int64_t size, std::uint8_t precision,
                                          std::uint64_t cpuFeatures) override;
  std::optional<std::string> LookupWisdomForCPU(std::int64_t size, std::uint8_t precision,
                                                std::uint64_t cpuFeatures,
                                                const std::string& cpuIdentifier) override;
  void Store(const planner::WisdomEntry& entry) override;

  ravel::fft::WisdomStore* store;
};

}  // namespace ravel::fft

#endif  // RAVEL_FFT_PLAN_INTERNAL_H_
