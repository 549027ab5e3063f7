// File: ravel-fft/internal/fft/measure.h
//
// The measuring planner: chooses a plan's algorithm by timing candidates on
// the running machine, for the planner modes 1, 2 and 3 (rising effort).
//
// For a length n it times, separately for the forward and the inverse
// direction, every strategy worth trying (DIT and Stockham; in modes 2 and 3
// also six-step, split radix and four-step; one of mixed radix or Bluestein
// for other lengths) and the codelets the registry offers for n (the best row
// in mode 1, every usable row in modes 2 and 3). The fastest per direction
// wins (the median of several trials; ties keep the earlier candidate). The
// choice comes back as a planner::PlanEstimate and is recorded through the
// caller's WisdomRecorder, so later untimed planning can reuse it:
//
//   planner::PlanEstimate<Complex64> e =
//       fft::MeasureAndSelect<Complex64>(n, 2, recorder, KernelStrategy::kAuto,
//                                        cpu::DetectFeatures());
//
// A forced strategy and a length with a single candidate are answered at
// once, untimed and unrecorded. Each call allocates its own buffers and keeps
// nothing; it may run on any thread (it reads only the registry's published
// map and constant tables). Planning in mode 3 costs up to 910 runs per
// candidate and direction: construction time, never transform time.
//
// The internal form measureAndSelectWith takes a measureEnvironment: the
// registry, the kernel selection and the clock, so tests can run the whole
// procedure against fake codelets and a fake counter.
#ifndef RAVEL_FFT_INTERNAL_FFT_MEASURE_H_
#define RAVEL_FFT_INTERNAL_FFT_MEASURE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fft/kernel_select.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::fft::fft {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;
using fftypes::KernelStrategy;

// PlannerMode: 1, 2, 3 select the measuring effort; others use the defaults
// of getMeasureConfig.
using PlannerMode = std::uint8_t;

// WisdomRecorder: where the measuring planner records its choice (the plan
// constructor's adapter around the caller's store). When the recorder is
// also a planner::MicroarchitectureWisdomStore, recorded entries carry the
// CPU identifier. The planner only stores; it never looks wisdom up.
class WisdomRecorder {
 public:
  virtual ~WisdomRecorder() = default;
  virtual std::optional<std::string> LookupWisdom(std::int64_t size, std::uint8_t precision,
                                                  std::uint64_t cpuFeatures) = 0;
  virtual void Store(const planner::WisdomEntry& entry) = 0;
};

// measureConfig: warm-up runs, runs per trial and trials of one direction.
struct measureConfig {
  int warmup = 0;
  int iters = 0;
  int trials = 0;

  bool operator==(const measureConfig&) const = default;
};

// getMeasureConfig(mode): 1 -> {5, 30, 5}, 2 -> {5, 50, 7}, 3 -> {10, 100, 9},
// any other -> {3, 30, 5}.
measureConfig getMeasureConfig(PlannerMode mode);

// measureCandidate<T>: one thing to time: a registry row (copied) or a
// strategy of the engines.
template <Complex T>
struct measureCandidate {
  std::optional<registry::CodeletEntry<T>> entry;  // set for a codelet candidate
  std::string algorithm;                           // strategy name or row Signature
  KernelStrategy strategy = KernelStrategy::kAuto;  // the strategy or the row's Algorithm
};

// measureEnvironment<T>: what the planner reads besides its arguments. The
// default value is the process's: RegistryOf<T>(), SelectKernelsWithStrategy
// and the cycle counter of the cpu package.
template <Complex T>
struct measureEnvironment {
  // The registry of codelet candidates (null: RegistryOf<T>()).
  const registry::CodeletRegistry<T>* registry = nullptr;
  // The kernel pair timed for a strategy candidate (empty:
  // SelectKernelsWithStrategy<T>).
  std::function<Kernels<T>(KernelStrategy, const cpu::Features&)> selectKernels;
  // The counter and its conversions (empty: cpu::readCycleCounter,
  // cpu::CounterFrequencyHz, cpu::CyclesPerNanosecond).
  std::function<std::int64_t()> readCycleCounter;
  std::function<std::int64_t()> counterFrequencyHz;
  std::function<std::uint64_t()> cyclesPerNanosecond;
};

// MeasureAndSelect<T>(n, mode, recorder, forcedStrategy, features): the
// measured choice for length n (recorder may be null; forcedStrategy 0 means
// not forced). measureAndSelectWith<T>: the same in a given environment.
template <Complex T>
planner::PlanEstimate<T> MeasureAndSelect(std::int64_t n, PlannerMode mode,
                                          WisdomRecorder* recorder,
                                          KernelStrategy forcedStrategy,
                                          const cpu::Features& features);
template <Complex T>
planner::PlanEstimate<T> measureAndSelectWith(const measureEnvironment<T>& env, std::int64_t n,
                                              PlannerMode mode, WisdomRecorder* recorder,
                                              KernelStrategy forcedStrategy,
                                              const cpu::Features& features);

// selectStrategiesToTest(mode, n): for n <= 0 or not a power of two the one
// strategy 9 when MixedRadixEligible(n), else 5; for a power of two 1, 2, 3,
// 7, 8 in modes 2 and 3, else 1, 2.
std::vector<KernelStrategy> selectStrategiesToTest(PlannerMode mode, std::int64_t n);

// codeletCandidates<T>(reg, mode, n, features): modes 2 and 3: copies of
// every row of size n in registry order with Priority >= 0 that passes the
// level test; other modes: the row reg.Lookup(n, features), if any.
template <Complex T>
std::vector<registry::CodeletEntry<T>> codeletCandidates(const registry::CodeletRegistry<T>& reg,
                                                         PlannerMode mode, std::int64_t n,
                                                         const cpu::Features& features);

// measureCandidates<T>(reg, mode, n, strategies, features): one candidate per
// strategy in order (name from the strategy-name table, "unknown" without
// one), then one per codeletCandidates row (its Signature and Algorithm).
template <Complex T>
std::vector<measureCandidate<T>> measureCandidates(const registry::CodeletRegistry<T>& reg,
                                                   PlannerMode mode, std::int64_t n,
                                                   std::span<const KernelStrategy> strategies,
                                                   const cpu::Features& features);

// candidateRoutine<T>: the routine under test, its table and the table's
// backing (a prepared table of a codelet row; empty when plain is used).
template <Complex T>
struct candidateRoutine {
  fftypes::Kernel<T> routine;
  std::span<const T> twiddle;
  memory::AlignedBuffer<T> backing;
};

// candidateTransform<T>(env, n, candidate, plain, features, inverse): a
// codelet candidate's Forward or Inverse with a fresh prepared table when the
// row has both twiddle functions and TwiddleSize(n) > 0, else plain; a
// strategy candidate's kernel of the environment's selection with plain.
template <Complex T>
candidateRoutine<T> candidateTransform(const measureEnvironment<T>& env, std::int64_t n,
                                       const measureCandidate<T>& candidate,
                                       std::span<const T> plain, const cpu::Features& features,
                                       bool inverse);

// benchmarkCandidateDirection<T>(env, n, candidate, warmup, iters, trials,
// features, inverse): 0 when the routine refuses a warm-up run (or n < 1);
// else the median over max(trials, 1) trials of the nanoseconds that iters
// runs take (at least 1 per trial).
template <Complex T>
std::int64_t benchmarkCandidateDirection(const measureEnvironment<T>& env, std::int64_t n,
                                         const measureCandidate<T>& candidate, int warmup,
                                         int iters, int trials, const cpu::Features& features,
                                         bool inverse);

// ticksToNanoseconds(t, frequencyHz, cyclesPerNs): t * 10^9 / frequencyHz
// when that is non-zero, else t / cyclesPerNs when that is non-zero, else t;
// a value below 1 becomes 1.
std::int64_t ticksToNanoseconds(std::int64_t t, std::int64_t frequencyHz,
                                std::uint64_t cyclesPerNs);

// medianInt64(samples): sorts samples ascending in place and returns the
// element at (count - 1) / 2 (the lower middle for an even count); 0 when
// samples is empty.
std::int64_t medianInt64(std::span<std::int64_t> samples);

// recordToWisdom<T>(n, recorder, name, features): nothing without a recorder;
// otherwise stores {n, precision, CPUFeatureMask(features), the CPU
// identifier when the recorder is a MicroarchitectureWisdomStore else empty}
// with the name and the current time.
template <Complex T>
void recordToWisdom(std::int64_t n, WisdomRecorder* recorder, const std::string& name,
                    const cpu::Features& features);

// estimateWithStrategy<T>(reg, n, strategy, features): the row of
// reg.Lookup(n, features) as the planner's registry step makes it when its
// Algorithm equals strategy (any row for strategy 0); otherwise no codelets,
// Strategy = resolveKernelStrategy(n, strategy), names of that strategy.
template <Complex T>
planner::PlanEstimate<T> estimateWithStrategy(const registry::CodeletRegistry<T>& reg,
                                              std::int64_t n, KernelStrategy strategy,
                                              const cpu::Features& features);

#define RAVEL_FFT_MEASURE_EXTERN(T)                                                          \
  extern template planner::PlanEstimate<T> MeasureAndSelect<T>(                             \
      std::int64_t, PlannerMode, WisdomRecorder*, KernelStrategy, const cpu::Features&);    \
  extern template planner::PlanEstimate<T> measureAndSelectWith<T>(                         \
      const measureEnvironment<T>&, std::int64_t, PlannerMode, WisdomRecorder*,             \
      KernelStrategy, const cpu::Features&);                                                \
  extern template std::vector<registry::CodeletEntry<T>> codeletCandidates<T>(              \
      const registry::CodeletRegistry<T>&, PlannerMode, std::int64_t, const cpu::Features&); \
  extern template std::vector<measureCandidate<T>> measureCandidates<T>(                    \
      const registry::CodeletRegistry<T>&, PlannerMode, std::int64_t,                       \
      std::span<const KernelStrategy>, const cpu::Features&);                               \
  extern template candidateRoutine<T> candidateTransform<T>(                                \
      const measureEnvironment<T>&, std::int64_t, const measureCandidate<T>&,               \
      std::span<const T>, const cpu::Features&, bool);                                      \
  extern template std::int64_t benchmarkCandidateDirection<T>(                              \
      const measureEnvironment<T>&, std::int64_t, const measureCandidate<T>&, int, int, int, \
      const cpu::Features&, bool);                                                          \
  extern template void recordToWisdom<T>(std::int64_t, WisdomRecorder*, const std::string&, \
                                         const cpu::Features&);                             \
  extern template planner::PlanEstimate<T> estimateWithStrategy<T>(                         \
      const registry::CodeletRegistry<T>&, std::int64_t, KernelStrategy, const cpu::Features&);
RAVEL_FFT_MEASURE_EXTERN(Complex64)
RAVEL_FFT_MEASURE_EXTERN(Complex128)
#undef RAVEL_FFT_MEASURE_EXTERN

}  // namespace ravel::fft::fft

#endif  // RAVEL_FFT_INTERNAL_FFT_MEASURE_H_
