// Fast plans: the registered forward and inverse codelet of one power-of-two
// size, their twiddle tables and one scratch buffer, bound once.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>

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

template <Complex T>
void FastPlan<T>::Forward(std::span<T> dst, std::span<const T> src) {
  fastPlanState<T>& s = state();
  if (!s.forwardFunc(dst, src, s.codeletTwiddleForward, s.scratch.span())) {
    base::Panic("ravelfft: FastPlan codelet rejected its input (caller contract violated?)");
  }
}

template <Complex T>
void FastPlan<T>::Inverse(std::span<T> dst, std::span<const T> src) {
  fastPlanState<T>& s = state();
  if (!s.inverseFunc(dst, src, s.codeletTwiddleInverse, s.scratch.span())) {
    base::Panic("ravelfft: FastPlan codelet rejected its input (caller contract violated?)");
  }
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
  if (!math::IsPowerOf2(n)) return base::Unexpected(ErrInvalidLength);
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
  return planAccess::makeFastPlan<T>(std::move(s));
}

template class FastPlan<Complex64>;
template class FastPlan<Complex128>;
template std::expected<FastPlan<Complex64>, base::Error> NewFastPlan<Complex64>(std::int64_t);
template std::expected<FastPlan<Complex128>, base::Error> NewFastPlan<Complex128>(std::int64_t);

}  // namespace ravel::fft
