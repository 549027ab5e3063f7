/*
 * Sets a smoother up at rest and accepts new targets for it, leaving the glide itself to the
 * reading side.
 */
#include "velmor/pkg/framework/param/smoother.h"

#include <cmath>

namespace velmor::framework::param {

Smoother::Smoother(SmoothingType type, double rate, double threshold, double initial)
    : smoothingType(type),
      target(initial),
      current(initial),
      rate(rate),
      threshold(threshold),
      smoothing(false),
      ackTarget(initial),
      activeMode(type) {}

void Smoother::SetTarget(double value) {
  if (!std::isfinite(value)) return;
  const double previous = target.load(std::memory_order_relaxed);
  if (std::fabs(value - previous) < threshold.load(std::memory_order_relaxed)) return;
  // The target is stored before the flag, so a reader that acquires the flag as true also sees
  // this target or a newer one.
  target.store(value, std::memory_order_release);
  smoothing.store(true, std::memory_order_release);
}

}  // namespace velmor::framework::param
