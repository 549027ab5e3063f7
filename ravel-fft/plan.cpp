// Plans: construction (strategy, tables, scratch cache and executor) and the
// checked transforms that run them.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/fault.h"
#include "ravel-fft/executors.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/bluestein.h"
#include "ravel-fft/internal/fft/kernel_select.h"
#include "ravel-fft/internal/fft/mixed_radix.h"
#include "ravel-fft/internal/fft/rader.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/internal/transform/combine.h"
#include "ravel-fft/internal/transform/decompose.h"
#include "ravel-fft/plan_internal.h"

namespace ravel::fft {

// The engines' strategy code (the public one is a plain number).
using EngineStrategy = fftypes::KernelStrategy;

// ---------------------------------------------------------------------------
// Names and padded lengths

std::string_view strategyName(fftypes::KernelStrategy s) {
  switch (s) {
    case EngineStrategy::kDIT: return "DIT";
    case EngineStrategy::kStockham: return "Stockham";
    case EngineStrategy::kSixStep: return "SixStep";
    case EngineStrategy::kBluestein: return "Bluestein";
    case EngineStrategy::kRecursive: return "Recursive";
    case EngineStrategy::kSplitRadix: return "SplitRadix";
    case EngineStrategy::kFourStep: return "FourStep";
    case EngineStrategy::kMixedRadix: return "MixedRadix";
    default: return "auto";
  }
}

std::optional<std::int64_t> largestMultipleBelow(std::int64_t odd, std::int64_t p) {
  if (odd >= p) return std::nullopt;
  std::int64_t c = odd;
  while (c <= (p - 1) / 2) c *= 2;
  return c;
}

std::int64_t cheapestPaddedLength(std::int64_t minM) {
  const std::int64_t p =
      minM <= 1 ? 1 : static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(minM)));
  for (const padShape& shape : padShapes) {
    if (p < shape.minPow2) continue;
    const std::optional<std::int64_t> candidate = largestMultipleBelow(shape.odd, p);
    if (candidate && *candidate >= minM) return *candidate;
  }
  return p;
}

// ---------------------------------------------------------------------------
// Construction

template <Complex T>
std::shared_ptr<const memory::AlignedBuffer<T>> sharedTwiddleFactors(std::int64_t n) {
  using table = std::shared_ptr<const memory::AlignedBuffer<T>>;
  static std::mutex mu;
  static std::map<std::int64_t, std::weak_ptr<const memory::AlignedBuffer<T>>> live;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = live.find(n); it != live.end()) {
      if (table t = it->second.lock()) return t;
    }
  }
  table made = std::make_shared<const memory::AlignedBuffer<T>>(math::ComputeTwiddleFactors<T>(n));
  std::lock_guard<std::mutex> lock(mu);
  std::weak_ptr<const memory::AlignedBuffer<T>>& slot = live[n];
  if (table stored = slot.lock()) return stored;
  slot = made;
  // Drop the entries of lengths no live plan holds any more.
  std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
  return made;
}

template std::shared_ptr<const memory::AlignedBuffer<Complex64>> sharedTwiddleFactors<Complex64>(
    std::int64_t);
template std::shared_ptr<const memory::AlignedBuffer<Complex128>>
sharedTwiddleFactors<Complex128>(std::int64_t);

namespace {

// The leaf sizes and the cache budget (bytes) of recursive plans.
constexpr std::int64_t kRecursiveLeafSizes[] = {4, 8, 16, 32, 64, 128, 256, 512};
constexpr std::int64_t kRecursiveCacheBytes = 32768;

template <Complex T>
std::unique_ptr<bluesteinExecutor<T>> newBluesteinExecutor(
    std::int64_t n, std::int64_t m, fft::bluesteinTables<T> tables,
    std::shared_ptr<const fft::mixedRadixProgram<T>> engine) {
  auto e = std::make_unique<bluesteinExecutor<T>>();
  e->n = n;
  e->m = m;
  e->tables = std::move(tables);
  e->engine = std::move(engine);
  return e;
}

template <Complex T>
std::unique_ptr<raderExecutor<T>> newRaderExecutor(
    std::int64_t n, fft::RaderTables<T> tables,
    std::shared_ptr<const fft::mixedRadixProgram<T>> engine) {
  auto e = std::make_unique<raderExecutor<T>>();
  e->n = n;
  e->tables = std::move(tables);
  e->engine = std::move(engine);
  return e;
}

// executorCall, kernelCall: the routines a plan binds for its transforms
// after its codelet: the executor's virtual entry, or, for the kernel
// executor, what it runs after the codelet (the packed transform and the
// bound kernel), called directly.
template <Complex T, bool kInverse>
void executorCall(const planState<T>& s, std::span<T> dst, std::span<const T> src,
                  std::span<T> scratch, std::span<T> sub) {
  if constexpr (kInverse) {
    s.exec->inverse(dst, src, scratch, sub);
  } else {
    s.exec->forward(dst, src, scratch, sub);
  }
}

template <Complex T, bool kInverse>
void kernelCall(const planState<T>& s, std::span<T> dst, std::span<const T> src,
                std::span<T> scratch, std::span<T>) {
  static_cast<const kernelExecutor<T>&>(*s.exec).template afterCodelet<kInverse>(dst, src, scratch);
}

// servedByPackedTransform(exec): a kernel executor with packed twiddles and
// no codelet: every transform of the plan's own length runs the packed
// Stockham transform, which accepts every call with the spans a plan
// passes.
template <Complex T>
bool servedByPackedTransform(const planExecutor<T>& exec) {
  const auto* k = dynamic_cast<const kernelExecutor<T>*>(&exec);
  return k != nullptr && k->packed.has_value() && k->forwardCodelet == nullptr &&
         k->inverseCodelet == nullptr;
}

// kernelSelectionStrategy: the strategy the kernel pair is selected for: the
// estimate's when the caller forced one or when it differs from what auto
// resolves to for n, else auto.
fftypes::KernelStrategy kernelSelectionStrategy(std::int64_t n, fftypes::KernelStrategy estimated,
                                                fftypes::KernelStrategy forced) {
  if (forced != EngineStrategy::kAuto ||
      estimated != planner::ResolveKernelStrategyWithDefault(n, EngineStrategy::kAuto)) {
    return estimated;
  }
  return EngineStrategy::kAuto;
}

}  // namespace

template <Complex T>
std::expected<Plan<T>, base::Error> newPlanWithFeatures(std::int64_t n,
                                                        const cpu::Features& features,
                                                        const PlanOptions& options) {
  if (n < 1 || n > kMaxPlanLength) return base::Unexpected(ErrInvalidLength);

  const planner::PlanEstimate<T> estimate = selectPlanEstimate<T>(n, features, options);
  const EngineStrategy s = estimate.Strategy;
  const EngineStrategy forced = internalStrategy(options.Strategy);

  const bool bluestein = s == EngineStrategy::kBluestein;
  const bool rader = bluestein && options.Strategy != 5 && fft::RaderEligible(n);
  const bool recursive = s == EngineStrategy::kRecursive;

  // Sub-length and decomposition.
  std::int64_t m = 0;
  std::unique_ptr<transform::DecomposeStrategy> decomposition;
  if (rader) {
    m = n - 1;
  } else if (bluestein) {
    m = cheapestPaddedLength(2 * n - 1);
  } else if (recursive) {
    if (math::IsPowerOf2(n)) {
      decomposition = transform::PlanDecomposition(n, kRecursiveLeafSizes, kRecursiveCacheBytes);
    }
    if (decomposition == nullptr) return base::Unexpected(ErrInvalidLength);
  }

  // What the transforms run, resolved before the scratch is sized: a
  // mixed-radix program (the convolution's of m, or one bound into the
  // kernel pair) needs room for its leaf codelet's scratch.
  std::shared_ptr<const fft::mixedRadixProgram<T>> engine;
  std::optional<fft::BoundKernels<T>> kernels;
  if (bluestein) {
    if (!math::IsPowerOf2(m)) engine = fft::newMixedRadixProgram<T>(m);
  } else if (!recursive) {
    kernels = fft::BindKernelsWithStrategy<T>(n, kernelSelectionStrategy(n, s, forced), features);
  }

  // Scratch sizes.
  std::int64_t scratchLen = n;
  std::int64_t subScratchLen = 0;
  if (bluestein) {
    scratchLen = n > m ? n : m;
    subScratchLen = engine != nullptr ? std::max(m, engine->ScratchLen()) : m;
  } else if (recursive) {
    scratchLen = transform::ScratchSizeRecursive(decomposition.get());
  } else {
    if (estimate.Algorithm.find("sixstep64x128") != std::string::npos) scratchLen = 2 * n;
    scratchLen = std::max({scratchLen, kernels->Forward.ScratchLen(), kernels->Inverse.ScratchLen()});
  }

  auto state = std::make_unique<planState<T>>(n, scratchLen, subScratchLen);
  state->forwardCall = executorCall<T, false>;
  state->inverseCall = executorCall<T, true>;
  std::unique_ptr<scratchSet<T>> first = allocateScratchSet<T>(scratchLen, subScratchLen);

  // Tables, twiddles and the executor.
  if (rader) {
    state->exec = newRaderExecutor<T>(n, fft::ComputeRaderTables<T>(n, first->subScratch.span()),
                                      std::move(engine));
  } else if (bluestein) {
    state->exec = newBluesteinExecutor<T>(
        n, m,
        fft::computeBluesteinTables<T>(n, m, features, first->scratch.span(),
                                       first->subScratch.span()),
        std::move(engine));
  } else if (recursive) {
    state->twiddleBacking = std::make_shared<const memory::AlignedBuffer<T>>(
        transform::TwiddleFactorsRecursive<T>(decomposition.get()));
    state->twiddle = state->twiddleBacking->span();
    auto e = std::make_unique<recursiveExecutor<T>>();
    e->strategy = std::move(decomposition);
    e->twiddle = state->twiddle;
    e->features = features;
    state->exec = std::move(e);
  } else {
    state->twiddleBacking = sharedTwiddleFactors<T>(n);
    state->twiddle = state->twiddleBacking->span();
    std::unique_ptr<kernelExecutor<T>> e =
        newKernelExecutor<T>(n, state->twiddle, std::move(*kernels), estimate, features);
    state->forwardCodelet = e->forwardCodelet;
    state->inverseCodelet = e->inverseCodelet;
    state->codeletTwiddleForward = e->codeletTwiddleForward;
    state->codeletTwiddleInverse = e->codeletTwiddleInverse;
    state->exec = std::move(e);
    state->forwardCall = kernelCall<T, false>;
    state->inverseCall = kernelCall<T, true>;
  }

  // One transform of zeros per direction, in place in a buffer of its own:
  // engines with process-wide pools (the mixed-radix engine's radix lists
  // and leaf buffers) and codelets that prepare tables on their first call
  // then hold what this length needs, so the first transform of a single
  // caller allocates nothing either. A plan whose transforms all run the
  // packed Stockham transform (no codelet, the table built here) skips it:
  // that transform allocates nothing.
  if (!servedByPackedTransform(*state->exec)) {
    std::vector<T> zeros(static_cast<std::size_t>(n));
    const std::span<T> io(zeros);
    state->exec->forward(io, io, first->scratch.span(), first->subScratch.span());
    state->exec->inverse(io, io, first->scratch.span(), first->subScratch.span());
  }
  state->scratchPool.put(std::move(first));

  if (rader) {
    state->algorithm = state->forwardAlgorithm = state->inverseAlgorithm = "rader";
  } else {
    state->algorithm = estimate.Algorithm;
    state->forwardAlgorithm = estimate.ForwardAlgorithm;
    state->inverseAlgorithm = estimate.InverseAlgorithm;
  }
  state->kernelStrategy = s;
  return planAccess::makePlan<T>(std::move(state));
}

template <Complex T>
std::expected<Plan<T>, base::Error> NewPlan(std::int64_t n) {
  return newPlanWithFeatures<T>(n, cpu::DetectFeatures(), PlanOptions{});
}

// ---------------------------------------------------------------------------
// Plan

template <Complex T>
Plan<T>::Plan(std::unique_ptr<planState<T>> state) : state_(std::move(state)) {}

template <Complex T>
Plan<T>::Plan(Plan&&) noexcept = default;

template <Complex T>
Plan<T>& Plan<T>::operator=(Plan&&) noexcept = default;

template <Complex T>
Plan<T>::~Plan() = default;

template <Complex T>
const planState<T>& Plan<T>::state() const {
  if (state_ == nullptr) base::Panic("ravelfft: use of a moved-from Plan");
  return *state_;
}

namespace {

// validateSlices: ErrNilSlice for an array without storage, else
// ErrLengthMismatch unless both hold exactly n elements.
template <Complex T>
base::Status validateSlices(std::span<T> dst, std::span<const T> src, std::int64_t n) {
  if (dst.data() == nullptr || src.data() == nullptr) return base::Unexpected(ErrNilSlice);
  const std::size_t un = static_cast<std::size_t>(n);
  if (dst.size() != un || src.size() != un) return base::Unexpected(ErrLengthMismatch);
  return base::OkStatus();
}

// transformWith: one checked transform: the plan's codelet, then (when
// there is none or it declined) the routine the plan bound, which does not
// try the codelet again; with a scratch set that goes back to the cache
// however the call ends. A src that overlaps dst elsewhere than in place is
// moved into dst first, so the transform runs in place on an intact copy.
template <Complex T>
base::Status transformWith(const planState<T>& s, std::span<T> dst, std::span<const T> src,
                           bool inverse) {
  if (base::Status st = validateSlices(dst, src, s.n); !st) return st;
  if (overlapsApart(dst.data(), src.data(), dst.size())) {
    std::memmove(dst.data(), src.data(), dst.size_bytes());
    src = dst;
  }
  auto run = [&](std::span<T> scratch, std::span<T> sub) {
    const CodeletFunc<T> codelet = inverse ? s.inverseCodelet : s.forwardCodelet;
    if (codelet != nullptr &&
        codelet(dst, src, inverse ? s.codeletTwiddleInverse : s.codeletTwiddleForward, scratch)) {
      return;
    }
    (inverse ? s.inverseCall : s.forwardCall)(s, dst, src, scratch, sub);
  };
  if (!s.scratch.empty()) {
    // Plan-owned buffers: the caller serialises (see Reset).
    run(s.scratch.span(), s.subScratch.span());
  } else {
    scratchLease<T> lease(s.scratchPool);
    run(lease.set().scratch.span(), lease.set().subScratch.span());
  }
  return base::OkStatus();
}

template <Complex T>
void zero(memory::AlignedBuffer<T>& buffer) {
  for (T& v : buffer) v = T{};
}

}  // namespace

template <Complex T>
base::Status Plan<T>::Forward(std::span<T> dst, std::span<const T> src) const {
  return transformWith(state(), dst, src, false);
}

template <Complex T>
base::Status Plan<T>::Inverse(std::span<T> dst, std::span<const T> src) const {
  return transformWith(state(), dst, src, true);
}

template <Complex T>
std::int64_t Plan<T>::Len() const {
  return state().n;
}

template <Complex T>
const std::string& Plan<T>::Algorithm() const {
  return state().algorithm;
}

template <Complex T>
const std::string& Plan<T>::ForwardAlgorithm() const {
  return state().forwardAlgorithm;
}

template <Complex T>
const std::string& Plan<T>::InverseAlgorithm() const {
  return state().inverseAlgorithm;
}

template <Complex T>
std::string Plan<T>::String() const {
  const planState<T>& s = state();
  std::string out = "Plan[";
  out += fftypes::TypeName<T>();
  out += "](";
  out += std::to_string(s.n);
  out += ", ";
  out += strategyName(s.kernelStrategy);
  out += ")";
  return out;
}

template <Complex T>
void Plan<T>::Reset() {
  const planState<T>& s = state();
  zero(s.scratch);
  zero(s.stridedScratch);
  zero(s.subScratch);
}

template <Complex T>
void Plan<T>::Close() {}

template class Plan<Complex64>;
template class Plan<Complex128>;
template std::expected<Plan<Complex64>, base::Error> NewPlan<Complex64>(std::int64_t);
template std::expected<Plan<Complex128>, base::Error> NewPlan<Complex128>(std::int64_t);
template std::expected<Plan<Complex64>, base::Error> newPlanWithFeatures<Complex64>(
    std::int64_t, const cpu::Features&, const PlanOptions&);
template std::expected<Plan<Complex128>, base::Error> newPlanWithFeatures<Complex128>(
    std::int64_t, const cpu::Features&, const PlanOptions&);

}  // namespace ravel::fft
