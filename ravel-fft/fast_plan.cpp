// Fast plans: the registered forward and inverse codelet of one power-of-two
// size, their twiddle tables and one scratch buffer, bound once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/fault.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/math/math.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/planner/planner.h"
#include "ravel-fft/plan_internal.h"

namespace ravel::fft {

template <Complex T>
FastPlan<T>::FastPlan(std::unique_ptr<fastPlanState<T>> state) : state_(std::move(state)) {}

template <Complex T>
FastPlan<T>::FastPlan(FastPlan&&) noexcept = default;

template <Complex T>
FastPlan<T>& FastPlan<T>::operator=(FastPlan&&) noexcept = default;

template <Complex T>
FastPlan<T>::~FastPlan() = default;

template <Complex T>
fastPlanState<T>& FastPlan<T>::state() const {
  if (state_ == nullptr) base::Panic("ravelfft: use of a moved-from FastPlan");
  return *state_;
}

namespace {

// The fault of a call that breaks the contract (arrays shorter than the
// size) or that the codelet refuses.
constexpr const char* kRejectedText =
    "ravelfft: FastPlan codelet rejected its input (caller contract violated?)";

// runFast: one transform through a bound codelet. dst or src shorter than n
// faults before anything is written; longer ones reach the codelet as their
// first n elements (codelets take the length from src). A src whose first n
// elements overlap dst's elsewhere than in place is moved into dst first and
// transformed there in place.
template <Complex T>
void runFast(CodeletFunc<T> codelet, std::span<T> dst, std::span<const T> src,
             std::span<const T> twiddle, std::span<T> scratch, std::int64_t n) {
  const std::size_t un = static_cast<std::size_t>(n);
  if (dst.size() < un || src.size() < un) base::Panic(kRejectedText);
  dst = dst.first(un);
  src = src.first(un);
  if (overlapsApart(dst.data(), src.data(), un)) {
    std::memmove(dst.data(), src.data(), un * sizeof(T));
    src = dst;
  }
  if (!codelet(dst, src, twiddle, scratch)) base::Panic(kRejectedText);
}

}  // namespace

template <Complex T>
void FastPlan<T>::Forward(std::span<T> dst, std::span<const T> src) {
  fastPlanState<T>& s = state();
  runFast<T>(s.forwardFunc, dst, src, s.codeletTwiddleForward, s.scratch.span(), s.n);
}

template <Complex T>
void FastPlan<T>::Inverse(std::span<T> dst, std::span<const T> src) {
  fastPlanState<T>& s = state();
  runFast<T>(s.inverseFunc, dst, src, s.codeletTwiddleInverse, s.scratch.span(), s.n);
}

template <Complex T>
std::int64_t FastPlan<T>::Len() const {
  return state().n;
}

template <Complex T>
const std::string& FastPlan<T>::Algorithm() const {
  return state().algorithm;
}

template <Complex T>
std::string FastPlan<T>::String() const {
  const fastPlanState<T>& s = state();
  std::string out = "FastPlan[";
  out += fftypes::TypeName<T>();
  out += "](";
  out += std::to_string(s.n);
  out += ", ";
  out += s.algorithm;
  out += ")";
  return out;
}

template <Complex T>
void FastPlan<T>::Close() {}

template <Complex T>
std::expected<FastPlan<T>, base::Error> NewFastPlan(std::int64_t n) {
  if (!math::IsPowerOf2(n) || n > kMaxPlanLength) return base::Unexpected(ErrInvalidLength);
  const cpu::Features features = cpu::DetectFeatures();
  const planner::PlanEstimate<T> estimate =
      planner::EstimatePlan<T>(n, nullptr, fftypes::KernelStrategy::kAuto, features);
  if (estimate.ForwardCodelet == nullptr || estimate.InverseCodelet == nullptr) {
    return base::Unexpected(ErrNotImplemented);
  }

  auto s = std::make_unique<fastPlanState<T>>();
  s->n = n;
  s->twiddle = math::ComputeTwiddleFactors<T>(n);
  s->scratch = memory::AllocAligned<T>(n);
  s->forwardFunc = estimate.ForwardCodelet;
  s->inverseFunc = estimate.InverseCodelet;
  s->algorithm = estimate.Algorithm;
  s->strategy = estimate.Strategy;
  const std::span<const T> plain = s->twiddle.span();
  s->codeletTwiddleForward =
      prepareCodeletTwiddles<T>(n, estimate.ForwardTwiddleSize, estimate.ForwardPrepareTwiddle,
                                false, plain, s->codeletTwiddleForwardBacking);
  s->codeletTwiddleInverse =
      prepareCodeletTwiddles<T>(n, estimate.InverseTwiddleSize, estimate.InversePrepareTwiddle,
                                true, plain, s->codeletTwiddleInverseBacking);

  // One in-place transform of zeros per direction: whatever a codelet builds
  // on its first call (index and group tables, pooled work arrays,
  // sub-transform tables) is built here, not on the caller's first transform
  // (often on the audio thread). A refusal is left to the first real call to
  // report.
  {
    std::vector<T> zeros(static_cast<std::size_t>(n));
    const std::span<T> io(zeros);
    (void)s->forwardFunc(io, io, s->codeletTwiddleForward, s->scratch.span());
    (void)s->inverseFunc(io, io, s->codeletTwiddleInverse, s->scratch.span());
  }
  return planAccess::makeFastPlan<T>(std::move(s));
}

template class FastPlan<Complex64>;
template class FastPlan<Complex128>;
template std::expected<FastPlan<Complex64>, base::Error> NewFastPlan<Complex64>(std::int64_t);
template std::expected<FastPlan<Complex128>, base::Error> NewFastPlan<Complex128>(std::int64_t);

}  // namespace ravel::fft
