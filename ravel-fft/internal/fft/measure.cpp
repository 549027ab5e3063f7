/*
 * Times candidate transforms for one length on the running machine and turns the winners into a
 * planner::PlanEstimate. measureAndSelectWith drives the work: it answers forced and
 * single-candidate requests first, and otherwise builds one candidate vector, runs every entry
 * forward and inverse, and keeps the best index per direction. Those indices point back into the
 * same vector, so its order must not change between timing and selection. A result of 0 from the
 * benchmark means the candidate could not run, which is why the clock conversion never yields less
 * than 1. No results are kept here between calls; a measured choice leaves only through the
 * estimate and the recorder.
 */
#include "ravel-fft/internal/fft/measure.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <utility>

#include "ravel-fft/internal/math/math.h"

namespace ravel::fft::fft {
namespace {

template <Complex T>
const registry::CodeletRegistry<T>& registryOf(const measureEnvironment<T>& env) {
  return env.registry != nullptr ? *env.registry : registry::RegistryOf<T>();
}

// timedResult: the best time per run of one direction and its candidate.
struct timedResult {
  // While this is false, perRun and index hold no measurement and must not be used.
  bool found = false;
  double perRun = 0;
  std::size_t index = 0;
};

// Ignores the benchmark's failure value of 0, then compares times per run. The division is done in
// double to keep fractions: 50 ns over 30 runs is about 1.67, where integers would give 1. The
// strict comparison leaves an equal time with the earlier candidate, so the order of the candidate
// list decides ties.
void consider(timedResult& best, std::int64_t result, int iters, std::size_t index) {
  if (result <= 0) return;
  const double perRun = static_cast<double>(result) / static_cast<double>(iters);
  if (!best.found || perRun < best.perRun) {
    best.found = true;
    best.perRun = perRun;
    best.index = index;
  }
}

}  // namespace

// The trial counts are odd, so the median is a true middle sample. A direction costs warmup +
// iters * trials runs: 155 in mode 1, 355 in mode 2 and 153 for the default.
measureConfig getMeasureConfig(PlannerMode mode) {
  switch (mode) {
    case 1:
      return {5, 30, 5};
    case 2:
      return {5, 50, 7};
    case 3:
      return {10, 100, 9};
    default:
      return {3, 30, 5};
  }
}

std::vector<KernelStrategy> selectStrategiesToTest(PlannerMode mode, std::int64_t n) {
  // Exactly one strategy comes back here, so such a length is timed only if the registry adds at
  // least one codelet to compare it with.
  if (!math::IsPowerOf2(n)) {
    return {planner::MixedRadixEligible(n) ? KernelStrategy::kMixedRadix
                                           : KernelStrategy::kBluestein};
  }
  if (mode == 2 || mode == 3) {
    return {KernelStrategy::kDIT, KernelStrategy::kStockham, KernelStrategy::kSixStep,
            KernelStrategy::kSplitRadix, KernelStrategy::kFourStep};
  }
  return {KernelStrategy::kDIT, KernelStrategy::kStockham};
}

template <Complex T>
std::vector<registry::CodeletEntry<T>> codeletCandidates(const registry::CodeletRegistry<T>& reg,
                                                         PlannerMode mode, std::int64_t n,
                                                         const cpu::Features& features) {
  std::vector<registry::CodeletEntry<T>> rows;
  if (mode == 2 || mode == 3) {
    for (const registry::CodeletEntry<T>& row : reg.List(n)) {
      // Both tests are needed because List is asked by size alone, without the CPU features. A row
      // that passes is copied, so the candidate owns its data.
      if (row.Priority >= 0 && registry::SupportsLevel(row.SIMDLevel, features)) {
        rows.push_back(row);
      }
    }
    return rows;
  }
  // Without a matching row the result is empty and only the strategies compete.
  if (const registry::CodeletEntry<T>* row = reg.Lookup(n, features)) rows.push_back(*row);
  return rows;
}

template <Complex T>
std::vector<measureCandidate<T>> measureCandidates(const registry::CodeletRegistry<T>& reg,
                                                   PlannerMode mode, std::int64_t n,
                                                   std::span<const KernelStrategy> strategies,
                                                   const cpu::Features& features) {
  // Strategies go in before codelets, so on an exact tie a general kernel wins over a codelet.
  std::vector<measureCandidate<T>> candidates;
  for (const KernelStrategy s : strategies) {
    measureCandidate<T> c;
    c.algorithm = std::string(planner::StrategyAlgorithmName(s));
    c.strategy = s;
    candidates.push_back(std::move(c));
  }
  for (registry::CodeletEntry<T>& row : codeletCandidates<T>(reg, mode, n, features)) {
    measureCandidate<T> c;
    c.algorithm = row.Signature;
    c.strategy = row.Algorithm;
    // The move comes last because Signature and Algorithm are read from the row just before it.
    c.entry = std::move(row);
    candidates.push_back(std::move(c));
  }
  return candidates;
}

// The returned twiddle span views either the caller's plain table or the struct's own backing. The
// caller must therefore keep plain alive, and keep the returned struct alive for as long as the
// routine runs.
template <Complex T>
candidateRoutine<T> candidateTransform(const measureEnvironment<T>& env, std::int64_t n,
                                       const measureCandidate<T>& candidate,
                                       std::span<const T> plain, const cpu::Features& features,
                                       bool inverse) {
  candidateRoutine<T> r;
  r.twiddle = plain;
  if (candidate.entry.has_value()) {
    const registry::CodeletEntry<T>& row = *candidate.entry;
    r.routine = inverse ? row.Inverse : row.Forward;
    // One function gives the table's length and the other fills it, so a row with only one of them
    // uses plain. The direction is passed on because the forward and inverse tables may differ.
    if (row.TwiddleSize != nullptr && row.PrepareTwiddle != nullptr) {
      const std::int64_t len = row.TwiddleSize(n);
      if (len > 0) {
        r.backing = memory::AllocAligned<T>(len);
        row.PrepareTwiddle(n, inverse, r.backing.span());
        r.twiddle = r.backing.span();
      }
    }
    return r;
  }
  Kernels<T> k = env.selectKernels ? env.selectKernels(candidate.strategy, features)
                                   : SelectKernelsWithStrategy<T>(candidate.strategy, features);
  r.routine = inverse ? std::move(k.Inverse) : std::move(k.Forward);
  return r;
}

// Example: 2400 ticks at 24000000 Hz give 2400 * 10^9 / 24000000 = 100000 ns. With no frequency
// and 3 cycles per ns, 9000 ticks give 3000 ns.
std::int64_t ticksToNanoseconds(std::int64_t t, std::int64_t frequencyHz,
                                std::uint64_t cyclesPerNs) {
  std::int64_t ns = t;
  if (frequencyHz != 0) {
    // 128 bits: t * 10^9 leaves 64 bits after about nine seconds of ticks.
    const __int128 wide = static_cast<__int128>(t) * 1000000000 / frequencyHz;
    constexpr __int128 kMax = std::numeric_limits<std::int64_t>::max();
    // With a frequency below 10^9 the result can exceed 64 bits even though t fits, so it
    // saturates instead of wrapping.
    ns = wide > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(wide);
  } else if (cyclesPerNs != 0) {
    // The divisor is unsigned, so a negative t has to be caught before the cast, which would turn
    // it into a huge duration.
    ns = t < 0 ? 0 : static_cast<std::int64_t>(static_cast<std::uint64_t>(t) / cyclesPerNs);
  }
  // An interval too short for the counter to resolve still counts as a success; a 0 would make
  // consider drop the candidate.
  return ns < 1 ? 1 : ns;
}

// A median keeps one trial that was interrupted from deciding the result. For {40, 10, 30, 20} the
// sorted index is (4 - 1) / 2 = 1, giving 20. The empty check must come first, since size() - 1 is
// unsigned and would wrap.
std::int64_t medianInt64(std::span<std::int64_t> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[(samples.size() - 1) / 2];
}

// The result covers a whole trial of iters runs, not one run; consider does the division. Each
// call builds its own buffers and tables before the first counter read, so setup is not timed.
template <Complex T>
std::int64_t benchmarkCandidateDirection(const measureEnvironment<T>& env, std::int64_t n,
                                         const measureCandidate<T>& candidate, int warmup,
                                         int iters, int trials, const cpu::Features& features,
                                         bool inverse) {
  if (n < 1) return 0;
  using R = fftypes::Real<T>;
  memory::AlignedBuffer<T> src = memory::AllocAligned<T>(n);
  memory::AlignedBuffer<T> dst = memory::AllocAligned<T>(n);
  memory::AlignedBuffer<T> scratch = memory::AllocAligned<T>(n);
  const memory::AlignedBuffer<T> plain = math::ComputeTwiddleFactors<T>(n);
  // Every candidate gets the same input, with parts in [0, 1): element 0 is (0, 0.0625) and
  // element 15 is (0.9375, 0). Sixteenths are exact in binary floating point.
  for (std::int64_t i = 0; i < n; ++i) {
    src[static_cast<std::size_t>(i)] = T(static_cast<R>(static_cast<double>(i % 16) / 16.0),
                                         static_cast<R>(static_cast<double>((i + 1) % 16) / 16.0));
  }

  const candidateRoutine<T> r =
      candidateTransform<T>(env, n, candidate, plain.span(), features, inverse);
  if (!r.routine) return 0;
  const std::span<const T> in = src.span();
  for (int w = 0; w < warmup; ++w) {
    // This is the only place where a refusal is noticed, because the timed loop discards the
    // return value. It relies on warmup being at least 1; getMeasureConfig gives 3 or more.
    if (!r.routine(dst.span(), in, r.twiddle, scratch.span())) return 0;
  }

  const auto counter = [&env] {
    return env.readCycleCounter ? env.readCycleCounter() : cpu::readCycleCounter();
  };
  const std::int64_t frequency =
      env.counterFrequencyHz ? env.counterFrequencyHz() : cpu::CounterFrequencyHz();
  const std::uint64_t perNs =
      env.cyclesPerNanosecond ? env.cyclesPerNanosecond() : cpu::CyclesPerNanosecond();

  // At least one sample is needed, because the median of none is 0 and would read as a failure.
  std::vector<std::int64_t> samples(static_cast<std::size_t>(std::max(trials, 1)));
  for (std::int64_t& sample : samples) {
    // The counter is read only around the whole inner loop, so its own cost is spread over iters
    // runs.
    const std::int64_t start = counter();
    for (int i = 0; i < iters; ++i) {
      (void)r.routine(dst.span(), in, r.twiddle, scratch.span());
    }
    const std::int64_t end = counter();
    // Wrapping difference: a counter never runs backwards by more than it
    // can count.
    const std::int64_t ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(end) -
                                                         static_cast<std::uint64_t>(start));
    sample = ticksToNanoseconds(ticks, frequency, perNs);
  }
  return medianInt64(samples);
}

template <Complex T>
void recordToWisdom(std::int64_t n, WisdomRecorder* recorder, const std::string& name,
                    const cpu::Features& features) {
  if (recorder == nullptr) return;
  planner::WisdomEntry entry;
  entry.Key.Size = n;
  entry.Key.Precision = planner::WisdomPrecision<T>();
  entry.Key.CPUFeatures = planner::CPUFeatureMask(features);
  // WisdomRecorder does not derive from that store type, so this is a cross-cast: it succeeds only
  // when the recorder's concrete class inherits from both.
  if (dynamic_cast<planner::MicroarchitectureWisdomStore*>(recorder) != nullptr) {
    entry.Key.CPUIdentifier = cpu::WisdomCPUIdentifier(features);
  }
  entry.Algorithm = name;
  entry.Timestamp = std::chrono::system_clock::now();
  recorder->Store(entry);
}

template <Complex T>
planner::PlanEstimate<T> estimateWithStrategy(const registry::CodeletRegistry<T>& reg,
                                              std::int64_t n, KernelStrategy strategy,
                                              const cpu::Features& features) {
  if (const registry::CodeletEntry<T>* row = reg.Lookup(n, features)) {
    // Lookup offers a single row. If its Algorithm differs from a forced strategy, no other row of
    // size n is tried and the estimate comes from the strategy alone.
    if (strategy == KernelStrategy::kAuto || row->Algorithm == strategy) {
      return planner::estimateFromEntry<T>(*row);
    }
  }
  return planner::strategyEstimate<T>(planner::resolveKernelStrategy(n, strategy));
}

template <Complex T>
planner::PlanEstimate<T> measureAndSelectWith(const measureEnvironment<T>& env, std::int64_t n,
                                              PlannerMode mode, WisdomRecorder* recorder,
                                              KernelStrategy forcedStrategy,
                                              const cpu::Features& features) {
  const registry::CodeletRegistry<T>& reg = registryOf(env);
  if (forcedStrategy != KernelStrategy::kAuto) {
    return estimateWithStrategy<T>(reg, n, forcedStrategy, features);
  }
  const std::vector<KernelStrategy> strategies = selectStrategiesToTest(mode, n);
  if (strategies.empty()) return estimateWithStrategy<T>(reg, n, KernelStrategy::kAuto, features);
  const std::vector<measureCandidate<T>> candidates =
      measureCandidates<T>(reg, mode, n, strategies, features);
  // A power of two always brings at least two strategies, so only another length without codelet
  // candidates ends here. Nothing is recorded, as there was no comparison.
  if (candidates.size() == 1) return estimateWithStrategy<T>(reg, n, strategies[0], features);

  const measureConfig config = getMeasureConfig(mode);
  timedResult fwd;
  timedResult inv;
  // The directions are judged independently: a candidate that fails in one can still win the
  // other.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    consider(fwd,
             benchmarkCandidateDirection<T>(env, n, candidates[i], config.warmup, config.iters,
                                            config.trials, features, false),
             config.iters, i);
    consider(inv,
             benchmarkCandidateDirection<T>(env, n, candidates[i], config.warmup, config.iters,
                                            config.trials, features, true),
             config.iters, i);
  }
  // The forward result is required. Without one, any inverse timing is dropped and the planner's
  // untimed estimate is returned, with nothing recorded.
  if (!fwd.found) {
    return planner::estimatePlanWithRegistry<T>(reg, n, nullptr, KernelStrategy::kAuto,
                                                features);
  }

  const measureCandidate<T>& forward = candidates[fwd.index];
  // The estimate holds one Strategy for both directions, so the inverse winner counts only if it
  // shares the forward winner's. If DIT wins forward and Stockham wins inverse, DIT serves both;
  // the next-best inverse is not searched for.
  const measureCandidate<T>& inverse =
      inv.found && candidates[inv.index].strategy == forward.strategy ? candidates[inv.index]
                                                                      : forward;
  // Two names can still differ under one strategy, for example when a codelet wins one direction
  // and the general kernel of the same strategy the other. They are then joined as
  // forward/inverse.
  const std::string name = forward.algorithm == inverse.algorithm
                               ? forward.algorithm
                               : forward.algorithm + "/" + inverse.algorithm;
  recordToWisdom<T>(n, recorder, name, features);

  planner::PlanEstimate<T> e;
  e.Algorithm = name;
  e.ForwardAlgorithm = forward.algorithm;
  e.InverseAlgorithm = inverse.algorithm;
  e.Strategy = forward.strategy;
  // Each direction is tested separately because one may be a codelet while the other is not. The
  // twiddle functions travel with their codelet, which was timed with the table they prepare.
  if (forward.entry.has_value()) {
    e.ForwardCodelet = forward.entry->Forward;
    e.ForwardTwiddleSize = forward.entry->TwiddleSize;
    e.ForwardPrepareTwiddle = forward.entry->PrepareTwiddle;
  }
  if (inverse.entry.has_value()) {
    e.InverseCodelet = inverse.entry->Inverse;
    e.InverseTwiddleSize = inverse.entry->TwiddleSize;
    e.InversePrepareTwiddle = inverse.entry->PrepareTwiddle;
  }
  return e;
}

template <Complex T>
planner::PlanEstimate<T> MeasureAndSelect(std::int64_t n, PlannerMode mode,
                                          WisdomRecorder* recorder,
                                          KernelStrategy forcedStrategy,
                                          const cpu::Features& features) {
  return measureAndSelectWith<T>(measureEnvironment<T>{}, n, mode, recorder, forcedStrategy,
                                 features);
}

// The template bodies exist only in this source file, and the header declares the same list as
// extern. A new template or element type used elsewhere has to be added to both lists, or linking
// fails.
#define RAVEL_FFT_MEASURE_INSTANTIATE(T)                                                    \
  template planner::PlanEstimate<T> MeasureAndSelect<T>(                                    \
      std::int64_t, PlannerMode, WisdomRecorder*, KernelStrategy, const cpu::Features&);    \
  template planner::PlanEstimate<T> measureAndSelectWith<T>(                                \
      const measureEnvironment<T>&, std::int64_t, PlannerMode, WisdomRecorder*,             \
      KernelStrategy, const cpu::Features&);                                                \
  template std::vector<registry::CodeletEntry<T>> codeletCandidates<T>(                     \
      const registry::CodeletRegistry<T>&, PlannerMode, std::int64_t, const cpu::Features&); \
  template std::vector<measureCandidate<T>> measureCandidates<T>(                           \
      const registry::CodeletRegistry<T>&, PlannerMode, std::int64_t,                       \
      std::span<const KernelStrategy>, const cpu::Features&);                               \
  template candidateRoutine<T> candidateTransform<T>(                                       \
      const measureEnvironment<T>&, std::int64_t, const measureCandidate<T>&,               \
      std::span<const T>, const cpu::Features&, bool);                                      \
  template std::int64_t benchmarkCandidateDirection<T>(                                     \
      const measureEnvironment<T>&, std::int64_t, const measureCandidate<T>&, int, int, int, \
      const cpu::Features&, bool);                                                          \
  template void recordToWisdom<T>(std::int64_t, WisdomRecorder*, const std::string&,        \
                                  const cpu::Features&);                                    \
  template planner::PlanEstimate<T> estimateWithStrategy<T>(                                \
      const registry::CodeletRegistry<T>&, std::int64_t, KernelStrategy, const cpu::Features&);
RAVEL_FFT_MEASURE_INSTANTIATE(Complex64)
RAVEL_FFT_MEASURE_INSTANTIATE(Complex128)
#undef RAVEL_FFT_MEASURE_INSTANTIATE

}  // namespace ravel::fft::fft
