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
// `processingStopped`, `setUp`, `active`, `terminatedSinceInitialize` and
// `sampleRateBits` atomically. The order of the host's calls is never
// checked: each operation works on whatever the component holds at that
// moment.
#ifndef VELMOR_PKG_PLUGIN_COMPONENT_H_
#define VELMOR_PKG_PLUGIN_COMPONENT_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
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

// The component's error values. Those of the process call are sentinels:
// the audio thread never formats or allocates an error.
inline constexpr base::Sentinel ErrNoProcessor{"component has no processor"};
inline constexpr base::Sentinel ErrNoRegistry{"processor has no parameter registry"};
inline constexpr base::Sentinel ErrNilProcessSetup{"setup processing: nil process setup"};
inline constexpr base::Sentinel ErrNilProcessData{"process: nil process data"};
inline constexpr base::Sentinel ErrNotSetUp{"process: processing not set up"};
inline constexpr base::Sentinel ErrUnsupportedSampleSize{"process: host requested an unsupported sample size"};

// The maximum block size assumed before the host announces one.
inline constexpr int32_t kDefaultMaxBlockSize = 8192;
// The largest maximum block size a set-up may announce (2^24 samples): the
// work buffers of the process context and the processor's own buffers are
// sized by it, so a larger announcement is refused instead of allocating
// gigabytes.
inline constexpr int32_t kMaxSetupBlockSize = 1 << 24;
// The room of the output event list when the processor does not ask for more.
inline constexpr int kDefaultOutputEventCapacity = 128;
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

  // The audio path (audio thread, inside Process; none of these allocates
  // while the host stays within the sizes of the last set-up).
  //
  // prepareProcessContext(ctx): the block's sample rate; no parameter
  // changes, no queued events, no channels, every bus view empty.
  void prepareProcessContext(process::Context& ctx);
  // mapAudioBuffers(ctx, data, n): the host's channels of every active bus
  // whose channel count matches, n samples each, in place, bus after bus;
  // each bus complete or not at all.
  void mapAudioBuffers(process::Context& ctx, const vst3::Steinberg_Vst_ProcessData& data, int64_t n);
  // collectParameterChanges(ctx, changes, n): the host's points into the
  // context's change table, in the host's order, each queue up to its first
  // point that cannot be read, and no more host calls than can matter for a
  // block of n samples (see the definition).
  void collectParameterChanges(process::Context& ctx, vst3::Steinberg_Vst_IParameterChanges* changes, int64_t n);
  // silenceOutputs(data, n, mapped): zeros n samples of each channel of
  // every host output bus that `mapped` (the block's output bus views, or
  // none) did not give the processor. Only the processor's own output buses
  // are written, each at most up to its channel count (a host that claims
  // more channels or buses may not have them); null pointers are skipped.
  // Reads only the bus configuration (the processor's, before initialize),
  // never the process context, which a set-up may be replacing.
  void silenceOutputs(const vst3::Steinberg_Vst_ProcessData& data, int64_t n,
                      std::span<const process::BusBuffers> mapped) const;
  // runsProcessor(): whether a process call runs the processor: active, set
  // up, processing not switched off since the last activation (a host that
  // never calls setProcessing(true) is processed), and not terminated since
  // the last initialize.
  bool runsProcessor() const;
  // processSampleAccurate(ctx, n, out): the block cut at each distinct change
  // offset; every group of changes applied after the audio before it.
  void processSampleAccurate(process::Context& ctx, int64_t n, vst3::Steinberg_Vst_IEventList* out);
  // processChunk(ctx, start, end, out): one piece [start, end) of the block,
  // with its own channel views, events and transport position; everything
  // is put back when the piece ends, also after a fault.
  void processChunk(process::Context& ctx, int64_t start, int64_t end, vst3::Steinberg_Vst_IEventList* out);
  // applyParameterChanges(ctx, group, automation): one group of changes
  // sharing an offset: program selections, then parameter values.
  void applyParameterChanges(process::Context& ctx, std::span<const process::ParameterChange> group,
                             AutomationParameterProcessor* automation);

  // Note events (audio thread).
  //
  // collectInputEvents(list): the host's note events of the block into
  // `blockEvents`, converted, in the host's order.
  void collectInputEvents(vst3::Steinberg_Vst_IEventList* list);
  // publishInputEvents(ctx, start, end): the input queue holds exactly the
  // block's events of [start, end), with offsets relative to start.
  void publishInputEvents(process::Context& ctx, int64_t start, int64_t end);
  // sendOutputNotes(ctx, list, start): the processor's output notes of the
  // piece that starts at `start` go to the host's list, offsets relative to
  // the block; the output queue is emptied. Nothing without a list or an
  // active note output bus.
  void sendOutputNotes(process::Context& ctx, vst3::Steinberg_Vst_IEventList* list, int64_t start);

  std::unique_ptr<Processor> processor;
  HostCallObserver* hostCallObserver = nullptr;
  std::unique_ptr<factoryPrograms> programs;
  std::atomic<process::Context*> processCtx{nullptr};
  std::unique_ptr<process::Context> ownedCtx;  // the context processCtx points to
  bus::Configuration* busConfig = nullptr;
  std::atomic<uint64_t> sampleRateBits{0};
  // The host switched processing off and has not switched it on, nor
  // activated the component, since.
  std::atomic<bool> processingStopped{false};
  // A set-up has succeeded.
  std::atomic<bool> setUp{false};
  int32_t maxBlockSize = kDefaultMaxBlockSize;
  std::atomic<bool> active{false};
  bool terminated = false;
  // Terminate came and no initialize has succeeded since: the component is
  // not initialised, and whatever else the host calls, the process call
  // gives silence.
  std::atomic<bool> terminatedSinceInitialize{false};
  std::mutex mu;
  componentWrapper* wrapper = nullptr;

  // The audio path's reused lists, sized at set-up; only the process call
  // touches them while processing.
  std::vector<std::span<float>> chunkInput;
  std::vector<std::span<float>> chunkOutput;
  std::vector<midi::Event> blockEvents;
  std::vector<midi::Event> outputEvents;
  std::optional<bus::Info> noteOutputBus;
  std::vector<process::BusBuffers> chunkInputBuses;
  std::vector<process::BusBuffers> chunkOutputBuses;
  // Cells the host's points and events are read into.
  int32_t cSampleOffset = 0;
  double cValue = 0;
  vst3::Steinberg_Vst_Event cEvent{};
};

// velocityToMIDI(velocity): a host velocity (0..1) as a MIDI velocity: times
// 127, rounded half away from zero, 0 for NaN and below, 127 above.
uint8_t velocityToMIDI(float velocity);

// convertEvent(event): a host note-on or note-off as a MIDI event (channel
// and pitch cut to 8 bits); nothing for any other event type.
std::optional<midi::Event> convertEvent(const vst3::Steinberg_Vst_Event& event);

// updateTransport(transport, context): the transport of a host process
// context, every member cleared first; all zero without one.
void updateTransport(process::TransportInfo& transport, const vst3::Steinberg_Vst_ProcessContext* context);

// newComponent(processor): a component around the processor, with its
// initial process context (8192 samples, no bus views).
std::unique_ptr<componentImpl> newComponent(std::unique_ptr<Processor> processor);

// implOf(wrapper): the wrapper's component as the bridge's own component
// type, or null.
componentImpl* implOf(const componentWrapper* wrapper);

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_COMPONENT_H_
