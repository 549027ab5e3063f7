// File: velmor/pkg/framework/param/smoother.h
//
// A `Smoother` lets a processor glide towards a parameter's new values instead
// of jumping. The parameter's side is fixed here: whenever the value of a
// parameter with an attached smoother changes, `SetTarget` receives the new
// plain value. Advancing the glide (per sample, with its kind and rate) is the
// business of the processor that reads the smoother; the working fields below
// are for that reading side.
//
// Thread-safety: `target`, `current`, `rate`, `threshold` and `smoothing` are
// atomic, so one thread may set targets while another reads values without a
// lock. `SetTarget` is meant for one setting thread at a time. The remaining
// fields belong to the reading thread alone. Nothing here allocates or locks.
#ifndef VELMOR_PKG_FRAMEWORK_PARAM_SMOOTHER_H_
#define VELMOR_PKG_FRAMEWORK_PARAM_SMOOTHER_H_

#include <atomic>
#include <cstdint>

namespace velmor::framework::param {

// SmoothingType: the kind of glide. Its values are chosen by the processor
// that advances the smoother.
using SmoothingType = int32_t;

struct Smoother {
  // Smoother(type, rate, threshold, initial): a smoother at rest at `initial`
  // (target, current and the acknowledged target all equal `initial`).
  explicit Smoother(SmoothingType type = 0, double rate = 0, double threshold = 0,
                    double initial = 0);
  Smoother(const Smoother&) = delete;
  Smoother& operator=(const Smoother&) = delete;

  // SetTarget(target): ignores a target that is NaN or infinite, and one whose
  // distance from the current target is smaller than `threshold`; otherwise
  // stores it as `target` and sets `smoothing`.
  void SetTarget(double target);

  SmoothingType smoothingType;    // configured kind of glide
  std::atomic<double> target;     // the value to glide to
  std::atomic<double> current;    // the present smoothed value
  std::atomic<double> rate;       // glide rate
  std::atomic<double> threshold;  // smallest change of target that counts
  std::atomic<bool> smoothing;    // true while a glide is pending

  // Working values of the reading side, per glide.
  double ackTarget;
  double step = 0;
  double logCurrent = 0;
  double logTarget = 0;
  double logStep = 0;
  SmoothingType activeMode;  // the kind of the glide in progress

  static_assert(std::atomic<double>::is_always_lock_free);
};

}  // namespace velmor::framework::param

#endif  // VELMOR_PKG_FRAMEWORK_PARAM_SMOOTHER_H_
