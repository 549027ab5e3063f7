// File: velmor/pkg/plugin/component.h
//
// The logic side of one plug-in instance. `Component` is the interface that
// every bridge entry reaches an instance through; `componentImpl` implements
// it around the instance's processor. One object serves as audio processor
// and as edit controller, so both sides share one parameter registry.
//
// Threads: initialize, terminate, activation, state, bus and controller
// calls come from the host's user-interface thread, the process call from
// its audio thread. `mu` serialises SetActive, SetupProcessing and
// Terminate; the process call never locks and reads `processCtx`,
// `processing` and `sampleRateBits` atomically. The order of the host's
// calls is never checked: each operation works on whatever the component
// holds at that moment.
#ifndef VELMOR_PKG_PLUGIN_COMPONENT_H_
#define VELMOR_PKG_PLUGIN_COMPONENT_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "velmor/pkg/framework/state/state.h"
#include "velmor/pkg/plugin/plugin.h"
#include "velmor/pkg/plugin/programs.h"
#include "velmor/pkg/plugin/table.h"
#include "velmor/pkg/vst3/vst3.h"

namespace velmor::plugin {

// BusInfo: one bus as reported to the host.
struct BusInfo {
  int32_t MediaType = 0;
  int32_t Direction = 0;
  int32_t ChannelCount = 0;
  std::string Name;
  int32_t BusType = 0;
  uint32_t Flags = 0;  // 1: active by default
};

// ProcessSetup: the host's processing set-up.
struct ProcessSetup {
  int32_t ProcessMode = 0;
  int32_t SymbolicSampleSize = 0;
  int32_t MaxSamplesPerBlock = 0;
  double SampleRate = 0;
};

// ParameterInfo: one parameter as reported to the host.
struct ParameterInfo {
  uint32_t ID = 0;
  std::string Title;
  std::string ShortTitle;
  std::string Units;
  int32_t StepCount = 0;
  double DefaultValue = 0;  // normalised
  int32_t UnitID = 0;
  int32_t Flags = 0;
};

// busArrangement(channels): the speaker arrangement reported for an audio
// bus of that many channels (mono, stereo, quadraphonic, 5.0, 5.1, 7.0,
// 7.1, otherwise the lowest n speaker bits; all bits from 64 channels on;
// none for a negative count).
uint64_t busArrangement(int32_t channels);

class Component {
 public:
  virtual ~Component() = default;

  virtual base::Status ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) = 0;
  virtual base::Status CanProcessSampleSize(int32_t symbolicSampleSize) = 0;
  virtual base::Status CreateView(std::string_view name) = 0;
  virtual std::expected<uint64_t, base::Error> GetBusArrangement(int32_t direction, int32_t index) = 0;
  virtual int32_t GetBusCount(int32_t mediaType, int32_t direction) = 0;
  virtual std::expected<BusInfo, base::Error> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) = 0;
  virtual std::array<uint8_t, 16> GetControllerClassID() = 0;
  virtual uint32_t GetLatencySamples() = 0;
  virtual double GetParamNormalized(uint32_t id) = 0;
  virtual std::expected<std::string, base::Error> GetParamStringByValue(uint32_t id, double normalized) = 0;
  virtual std::expected<double, base::Error> GetParamValueByString(uint32_t id, std::string_view text) = 0;
  virtual int32_t GetParameterCount() = 0;
  virtual std::expected<ParameterInfo, base::Error> GetParameterInfo(int32_t index) = 0;
  virtual base::Status GetRoutingInfo(vst3::Steinberg_Vst_RoutingInfo* in, vst3::Steinberg_Vst_RoutingInfo* out) = 0;
  virtual std::expected<std::vector<uint8_t>, base::Error> GetState() = 0;
  virtual uint32_t GetTailSamples() = 0;
  virtual base::Status Initialize(vst3::Steinberg_FUnknown* context) = 0;
  virtual double NormalizedParamToPlain(uint32_t id, double normalized) = 0;
  virtual double PlainParamToNormalized(uint32_t id, double plain) = 0;
  virtual base::Status Process(vst3::Steinberg_Vst_ProcessData* data) = 0;
  virtual base::Status SetActive(bool state) = 0;
  virtual base::Status SetBusArrangements(std::span<const uint64_t> inputs, std::span<const uint64_t> outputs) = 0;
  virtual base::Status SetComponentHandler(vst3::Steinberg_Vst_IComponentHandler* handler) = 0;
  virtual base::Status SetComponentState(std::span<const uint8_t> bytes) = 0;
  virtual base::Status SetIOMode(int32_t mode) = 0;
  virtual base::Status SetParamNormalized(uint32_t id, double value) = 0;
  virtual base::Status SetProcessing(bool state) = 0;
  virtual base::Status SetState(std::span<const uint8_t> bytes) = 0;
  virtual base::Status SetupProcessing(const ProcessSetup* setup) = 0;
  virtual base::Status Terminate() = 0;
};

// The maximum block size assumed before the host announces one.
inline constexpr int32_t kDefaultMaxBlockSize = 8192;
// The sample rate of the processor's first Initialize.
inline constexpr double kInitialSampleRate = 48000;

// componentImpl: the bridge's component. Its fields are the package's own
// (the entries and the audio path use them); plug-ins never see them.
class componentImpl final : public Component {
 public:
  explicit componentImpl(std::unique_ptr<Processor> processor);
  ~componentImpl() override;

  base::Status ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) override;
  base::Status CanProcessSampleSize(int32_t symbolicSampleSize) override;
  base::Status CreateView(std::string_view name) override;
  std::expected<uint64_t, base::Error> GetBusArrangement(int32_t direction, int32_t index) override;
  int32_t GetBusCount(int32_t mediaType, int32_t direction) override;
  std::expected<BusInfo, base::Error> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) override;
  std::array<uint8_t, 16> GetControllerClassID() override;
  uint32_t GetLatencySamples() override;
  double GetParamNormalized(uint32_t id) override;
  std::expected<std::string, base::Error> GetParamStringByValue(uint32_t id, double normalized) override;
  std::expected<double, base::Error> GetParamValueByString(uint32_t id, std::string_view text) override;
  int32_t GetParameterCount() override;
  std::expected<ParameterInfo, base::Error> GetParameterInfo(int32_t index) override;
  base::Status GetRoutingInfo(vst3::Steinberg_Vst_RoutingInfo* in, vst3::Steinberg_Vst_RoutingInfo* out) override;
  std::expected<std::vector<uint8_t>, base::Error> GetState() override;
  uint32_t GetTailSamples() override;
  base::Status Initialize(vst3::Steinberg_FUnknown* context) override;
  double NormalizedParamToPlain(uint32_t id, double normalized) override;
  double PlainParamToNormalized(uint32_t id, double plain) override;
  base::Status Process(vst3::Steinberg_Vst_ProcessData* data) override;
  base::Status SetActive(bool state) override;
  base::Status SetBusArrangements(std::span<const uint64_t> inputs, std::span<const uint64_t> outputs) override;
  base::Status SetComponentHandler(vst3::Steinberg_Vst_IComponentHandler* handler) override;
  base::Status SetComponentState(std::span<const uint8_t> bytes) override;
  base::Status SetIOMode(int32_t mode) override;
  base::Status SetParamNormalized(uint32_t id, double value) override;
  base::Status SetProcessing(bool state) override;
  base::Status SetState(std::span<const uint8_t> bytes) override;
  base::Status SetupProcessing(const ProcessSetup* setup) override;
  base::Status Terminate() override;

  // trace(method, ...): reports a host call to the observer, if any.
  void trace(std::string_view method, int64_t a = 0, int64_t b = 0, int64_t c = 0, double f = 0) const;

  // parameterRegistry(): the processor's registry; "component has no
  // processor" or "processor has no parameter registry" without one.
  std::expected<param::Registry*, base::Error> parameterRegistry() const;

  // stateManager(): a state manager over the registry, with the processor's
  // custom state functions when it is a StatefulProcessor.
  std::expected<framework::state::Manager, base::Error> stateManager() const;

  // buses(): `busConfig`, or the processor's configuration while it is not
  // yet set.
  bus::Configuration* buses() const;

  std::unique_ptr<Processor> processor;
  HostCallObserver* hostCallObserver = nullptr;
  std::unique_ptr<factoryPrograms> programs;
  std::atomic<process::Context*> processCtx{nullptr};
  std::unique_ptr<process::Context> ownedCtx;  // the context processCtx points to
  bus::Configuration* busConfig = nullptr;
  std::atomic<uint64_t> sampleRateBits{0};
  std::atomic<bool> processing{false};
  int32_t maxBlockSize = kDefaultMaxBlockSize;
  bool active = false;
  bool terminated = false;
  std::mutex mu;
  componentWrapper* wrapper = nullptr;
};

// newComponent(processor): a component around the processor, with its
// initial process context (8192 samples, no bus views).
std::unique_ptr<componentImpl> newComponent(std::unique_ptr<Processor> processor);

// implOf(wrapper): the wrapper's component as the bridge's own component
// type, or null.
componentImpl* implOf(const componentWrapper* wrapper);

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_COMPONENT_H_
