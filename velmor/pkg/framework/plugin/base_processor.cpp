/*
 * Gives a processor its empty parameter registry and bus layout, stereo unless one is passed in,
 * and forwards lifecycle calls to optional callbacks, succeeding when none is set.
 */
#include "velmor/pkg/framework/plugin/base_processor.h"

#include <utility>

namespace velmor::framework::plugin {

BaseProcessor::BaseProcessor(std::optional<bus::Configuration> buses)
    : params_(param::NewRegistry()),
      buses_(std::make_unique<bus::Configuration>(
          buses.has_value() ? std::move(*buses) : bus::Stereo())) {}

BaseProcessor NewBaseProcessor(std::optional<bus::Configuration> buses) {
  return BaseProcessor(std::move(buses));
}

base::Status BaseProcessor::Initialize(double sampleRate, int32_t maxBlockSize) {
  sampleRate_ = sampleRate;
  if (onInitialize) return onInitialize(sampleRate, maxBlockSize);
  return base::OkStatus();
}

base::Status BaseProcessor::SetActive(bool active) {
  // Deactivation resets first, so onSetActive(false) already finds the state cleared by onReset;
  // activation does not reset.
  if (!active && onReset) onReset();
  if (onSetActive) return onSetActive(active);
  return base::OkStatus();
}

}  // namespace velmor::framework::plugin
