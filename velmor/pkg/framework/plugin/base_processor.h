// File: velmor/pkg/framework/plugin/base_processor.h
//
// `BaseProcessor` gives a plug-in's processor a parameter registry, a bus
// configuration, the sample rate of the last `Initialize` and default answers
// for the processor operations that the bridge calls. A processor embeds (or
// inherits) one, answers the operations it does not define itself by
// forwarding to it, and may install three callbacks:
//
//   plugin::BaseProcessor base = plugin::NewBaseProcessor(bus::NewBuilder()
//       .WithQuadInput("Quad In").WithStereoOutput("Stereo Out").MustBuild());
//   base.onReset = [this] { clearHistory(); };
//
// Lifecycle: the bridge calls `Initialize` at component initialisation and at
// every set-up, and `SetActive` at every activation change; between them the
// sample rate is fixed. The registry and the configuration live as long as the
// base processor and never move (the pointers handed out stay valid even when
// the base processor itself is moved).
//
// Thread-safety: no locks. `Initialize` and `SetActive` run on the host's
// user-interface thread (the bridge serialises them); the registry and the
// buses' active flags are safe to share by their own design.
#ifndef VELMOR_PKG_FRAMEWORK_PLUGIN_BASE_PROCESSOR_H_
#define VELMOR_PKG_FRAMEWORK_PLUGIN_BASE_PROCESSOR_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"
#include "velmor/pkg/framework/bus/bus.h"
#include "velmor/pkg/framework/param/registry.h"

namespace velmor::framework::plugin {

class BaseProcessor {
 public:
  // BaseProcessor(buses): see NewBaseProcessor.
  explicit BaseProcessor(std::optional<bus::Configuration> buses = std::nullopt);

  // GetBuses(): the configuration given at construction; never null.
  bus::Configuration* GetBuses() const { return buses_.get(); }
  // GetLatencySamples(): 0.
  int32_t GetLatencySamples() const { return 0; }
  // GetParameters(): the registry made at construction; never null.
  param::Registry* GetParameters() const { return params_.get(); }
  // GetTailSamples(): 0.
  int32_t GetTailSamples() const { return 0; }

  // Initialize(sampleRate, maxBlockSize): stores the sample rate (unchecked),
  // then returns the result of `onInitialize` when one is installed.
  base::Status Initialize(double sampleRate, int32_t maxBlockSize);

  // SetActive(active): on deactivation runs `onReset` first when installed;
  // then returns the result of `onSetActive` when one is installed.
  base::Status SetActive(bool active);

  // SampleRate(): the sample rate of the last Initialize; 0 before the first.
  double SampleRate() const { return sampleRate_; }

  // Optional callbacks, installed by the embedding processor.
  std::function<base::Status(double sampleRate, int32_t maxBlockSize)> onInitialize;
  std::function<base::Status(bool active)> onSetActive;
  std::function<void()> onReset;

 private:
  std::unique_ptr<param::Registry> params_;
  std::unique_ptr<bus::Configuration> buses_;
  double sampleRate_ = 0;
};

// NewBaseProcessor(buses): a base processor over `buses`, or over the default
// stereo layout (bus::Stereo(): "Stereo In" and "Stereo Out", 2 channels each)
// when none is given, with a new empty registry and no callbacks.
BaseProcessor NewBaseProcessor(std::optional<bus::Configuration> buses = std::nullopt);

}  // namespace velmor::framework::plugin

#endif  // VELMOR_PKG_FRAMEWORK_PLUGIN_BASE_PROCESSOR_H_
