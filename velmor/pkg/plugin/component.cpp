/*
 * Answers the host's component, audio processor and edit controller calls on top of a plugin's
 * `Processor`. A call is typically reported to an optional observer and then served from the
 * processor, its parameter registry, its bus configuration or a state manager built for that call.
 * `newComponent` sets up the object, `Initialize` caches the bus configuration that `ActivateBus`
 * depends on, and `SetActive` and `Terminate` steer the process call through atomic flags. A
 * missing processor or registry becomes an error or a neutral value, not a crash.
 */
#include "velmor/pkg/plugin/component.h"

#include <cmath>
#include <utility>

#include "base/format.h"
#include "base/io.h"
#include "velmor/pkg/vst3/stream.h"

namespace velmor::plugin {

namespace {

// Host media types beyond audio and event select no bus.
bool knownMediaType(int32_t mediaType) { return mediaType == vst3::kAudio || mediaType == vst3::kEvent; }

// These casts keep the host's number, so the bus enums have to use the same values as the host's
// constants.
bus::MediaType toMediaType(int32_t v) { return static_cast<bus::MediaType>(v); }
bus::Direction toDirection(int32_t v) { return static_cast<bus::Direction>(v); }

}  // namespace

// Gives the speaker mask for a channel count. Common counts get a named layout; other counts get
// the lowest bits, one per channel, so 3 channels give binary 111, which is 7, and 0 channels give
// 0.
uint64_t busArrangement(int32_t channels) {
  switch (channels) {
    case 1: return vst3::kSpeakerArrMono;
    case 2: return vst3::kSpeakerArrStereo;
    case 4: return vst3::kSpeakerArr40Music;
    case 5: return vst3::kSpeakerArr50;
    case 6: return vst3::kSpeakerArr51;
    case 7: return vst3::kSpeakerArr70Music;
    case 8: return vst3::kSpeakerArr71Music;
    default: break;
  }
  if (channels < 0) return 0;
  // Shifting a 64-bit value by 64 or more is undefined, so from 64 channels on the full mask is
  // returned directly. Negative counts are caught above for the same reason.
  if (channels >= 64) return ~uint64_t{0};
  return (uint64_t{1} << channels) - 1;
}

componentImpl::componentImpl(std::unique_ptr<Processor> p) : processor(std::move(p)) {}
componentImpl::~componentImpl() = default;

std::unique_ptr<componentImpl> newComponent(std::unique_ptr<Processor> processor) {
  // Fetched before the processor is moved into the component, since the local pointer is null
  // afterwards.
  param::Registry* registry = processor == nullptr ? nullptr : processor->GetParameters();
  auto c = std::make_unique<componentImpl>(std::move(processor));
  // The cast is done once here, so `trace` costs only a null test when the processor does not
  // observe host calls.
  c->hostCallObserver = dynamic_cast<HostCallObserver*>(c->processor.get());
  c->maxBlockSize = kDefaultMaxBlockSize;
  c->ownedCtx = process::NewContext(kDefaultMaxBlockSize, registry);
  // `ownedCtx` owns the context, while this atomic holds a plain pointer to it that other code can
  // load without a lock.
  c->processCtx.store(c->ownedCtx.get());
  // Reserves room up front, so that collecting events up to this capacity does not allocate.
  c->blockEvents.reserve(midi::EventQueue::kInitialCapacity);
  return c;
}

componentImpl* implOf(const componentWrapper* wrapper) {
  if (wrapper == nullptr) return nullptr;
  // Gives null both for a wrapper without a component and for a component of another type.
  return dynamic_cast<componentImpl*>(wrapper->component.get());
}

void componentImpl::trace(std::string_view method, int64_t a, int64_t b, int64_t c, double f) const {
  if (hostCallObserver == nullptr) return;
  hostCallObserver->ObserveHostCall(HostCall{.Method = method, .Int = {a, b, c}, .Float = f});
}

std::expected<param::Registry*, base::Error> componentImpl::parameterRegistry() const {
  if (processor == nullptr) return base::Unexpected(ErrNoProcessor);
  param::Registry* registry = processor->GetParameters();
  if (registry == nullptr) return base::Unexpected(ErrNoRegistry);
  return registry;
}

// Builds a fresh manager for each save or load. The custom hooks are set as a pair, so what a
// stateful processor appends on saving is also read back on loading. They capture a raw pointer to
// the processor, so the manager must not outlive it.
std::expected<framework::state::Manager, base::Error> componentImpl::stateManager() const {
  auto registry = parameterRegistry();
  if (!registry) return base::Unexpected(registry.error());
  framework::state::Manager manager(*registry);
  if (auto* stateful = dynamic_cast<StatefulProcessor*>(processor.get())) {
    manager.SetCustomLoadFunc([stateful](base::Reader& r) { return stateful->LoadCustomState(r); });
    manager.SetCustomSaveFunc([stateful](base::Writer& w) { return stateful->SaveCustomState(w); });
  }
  return manager;
}

bus::Configuration* componentImpl::buses() const {
  // Before a successful `Initialize` nothing is cached and the processor is asked directly, so
  // hosts can query buses early.
  if (busConfig != nullptr) return busConfig;
  return processor == nullptr ? nullptr : processor->GetBuses();
}

// ---------------------------------------------------------------------------
// Lifecycle

base::Status componentImpl::Initialize(vst3::Steinberg_FUnknown*) {
  trace("IComponent.initialize");
  if (processor == nullptr) return base::Unexpected(ErrNoProcessor);
  if (auto st = processor->Initialize(kInitialSampleRate, maxBlockSize); !st) return st;
  // Reached only when the processor initialized without error; a failure leaves the cached
  // configuration and the flag as they were.
  busConfig = processor->GetBuses();
  terminatedSinceInitialize.store(false);
  return base::OkStatus();
}

base::Status componentImpl::Terminate() {
  trace("IComponent.terminate");
  // The process call stops running the processor before the processor may
  // let go of its resources; from now on it only writes silence, which
  // reads the bus configuration alone (the processor's, kept as long as
  // the processor).
  terminatedSinceInitialize.store(true);
  auto* terminating = dynamic_cast<TerminatingProcessor*>(processor.get());
  if (terminating == nullptr) return base::OkStatus();
  std::lock_guard lock(mu);
  // The flag is set only after success, so a failed attempt can be repeated, while a call after a
  // successful one does not reach the processor again.
  if (!terminated) {
    if (auto st = terminating->Terminate(); !st) return st;
    terminated = true;
  }
  return base::OkStatus();
}

std::array<uint8_t, 16> componentImpl::GetControllerClassID() {
  trace("IComponent.getControllerClassId");
  return {};
}

base::Status componentImpl::SetIOMode(int32_t mode) {
  trace("IComponent.setIoMode", mode);
  return base::OkStatus();
}

base::Status componentImpl::SetActive(bool state) {
  trace("IComponent.setActive", state ? 1 : 0);
  std::lock_guard lock(mu);
  // Activation starts processing for hosts that never call
  // setProcessing(true), so from here on a controller's program selection
  // waits for the audio thread (the mark is set before the first block can
  // run). An inactive component only writes silence, so the mark goes.
  if (state) {
    if (programs != nullptr) programs->setProcessingMark();
    // The old stop flag is cleared before `active` is set, so a thread that sees the component
    // active does not meet a stop left over from the previous run.
    processingStopped.store(false);
    active.store(true);
  } else {
    // The component is marked inactive before queued work is dropped. Parameter changes and events
    // left in the context would otherwise wait there until the next activation.
    active.store(false);
    if (programs != nullptr) programs->clearProcessingMark();
    if (process::Context* ctx = processCtx.load()) {
      ctx->ResetParameterChanges();
      ctx->ClearAllEvents();
    }
  }
  if (processor == nullptr) return base::Unexpected(ErrNoProcessor);
  // The processor is told last, under the lock, and its answer becomes the result of the call.
  return processor->SetActive(state);
}

// ---------------------------------------------------------------------------
// Buses

int32_t componentImpl::GetBusCount(int32_t mediaType, int32_t direction) {
  trace("IComponent.getBusCount", mediaType, direction);
  bus::Configuration* config = buses();
  // A host asking about an unknown media type is told there are no buses, and the number never
  // reaches the cast to the enum.
  if (config == nullptr || !knownMediaType(mediaType)) return 0;
  return config->GetBusCount(toMediaType(mediaType), toDirection(direction));
}

std::expected<BusInfo, base::Error> componentImpl::GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) {
  trace("IComponent.getBusInfo", mediaType, direction, index);
  bus::Configuration* config = buses();
  if (config == nullptr || !knownMediaType(mediaType)) return base::Unexpected(vst3::ErrNotImplemented);
  std::optional<bus::Info> found = config->GetBusInfo(toMediaType(mediaType), toDirection(direction), index);
  if (!found) return base::Unexpected(vst3::ErrNotImplemented);
  return BusInfo{
      .MediaType = static_cast<int32_t>(found->MediaType),
      .Direction = static_cast<int32_t>(found->Direction),
      .ChannelCount = found->ChannelCount,
      .Name = found->Name,
      .BusType = static_cast<int32_t>(found->BusType),
      .Flags = found->DefaultActive() ? vst3::kDefaultActive : 0u,
  };
}

base::Status componentImpl::ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) {
  // The three integer places are taken, so the on or off state travels in the float argument.
  trace("IComponent.activateBus", mediaType, direction, index, state ? 1.0 : 0.0);
  // Uses the cached configuration and not `buses()`, so activating a bus before a successful
  // `Initialize` is answered with an error.
  if (busConfig == nullptr) return base::Unexpected(bus::ErrBusNotFound);
  return busConfig->SetBusActive(toMediaType(mediaType), toDirection(direction), index, state);
}

// Accepts a proposal only if it equals the present layout, and changes nothing. A host that is
// refused can read the layout with `GetBusArrangement` and propose that.
base::Status componentImpl::SetBusArrangements(std::span<const uint64_t> inputs, std::span<const uint64_t> outputs) {
  trace("IAudioProcessor.setBusArrangements", static_cast<int64_t>(inputs.size()),
        static_cast<int64_t>(outputs.size()));
  bus::Configuration* config = buses();
  const std::span<const uint64_t> lists[] = {inputs, outputs};
  // The direction doubles as an index into `lists`, which works because input is 0 and output is 1
  // in VST 3.
  for (int32_t direction = vst3::kInput; direction <= vst3::kOutput; ++direction) {
    const std::span<const uint64_t> list = lists[direction];
    const int32_t count =
        config == nullptr ? 0 : config->GetBusCount(bus::MediaType::kAudio, toDirection(direction));
    // The number of buses must match exactly. Without a configuration the count is 0, so only
    // empty lists pass.
    if (list.size() != static_cast<size_t>(count)) return base::Unexpected(vst3::ErrInvalidArgument);
    for (int32_t i = 0; i < count; ++i) {
      std::optional<bus::Info> info = config->GetBusInfo(bus::MediaType::kAudio, toDirection(direction), i);
      // A stereo bus, for example, accepts the stereo mask and refuses the mono one, even though
      // it could carry a mono signal.
      if (!info || list[static_cast<size_t>(i)] != busArrangement(info->ChannelCount)) {
        return base::Unexpected(vst3::ErrInvalidArgument);
      }
    }
  }
  return base::OkStatus();
}

std::expected<uint64_t, base::Error> componentImpl::GetBusArrangement(int32_t direction, int32_t index) {
  trace("IAudioProcessor.getBusArrangement", direction, index);
  bus::Configuration* config = buses();
  // Stays empty when there is no configuration, so that case and an unknown index share the error
  // below.
  std::optional<bus::Info> info;
  if (config != nullptr) info = config->GetBusInfo(bus::MediaType::kAudio, toDirection(direction), index);
  if (!info) return base::Unexpected(bus::ErrBusNotFound);
  return busArrangement(info->ChannelCount);
}

uint32_t componentImpl::GetLatencySamples() {
  trace("IAudioProcessor.getLatencySamples");
  if (processor == nullptr) return 0;
  return static_cast<uint32_t>(processor->GetLatencySamples());
}

uint32_t componentImpl::GetTailSamples() {
  trace("IAudioProcessor.getTailSamples");
  if (processor == nullptr) return 0;
  return static_cast<uint32_t>(processor->GetTailSamples());
}

// ---------------------------------------------------------------------------
// State

std::expected<std::vector<uint8_t>, base::Error> componentImpl::GetState() {
  trace("IComponent.getState");
  auto manager = stateManager();
  // The prefix names the failing call, while the wrapped error keeps its identity for callers that
  // test for it.
  if (!manager) return base::Unexpected(base::Errorf("get component state: %w", manager.error()));
  base::MemoryWriter sink;
  if (auto st = manager->Save(sink); !st) {
    return base::Unexpected(base::Errorf("get component state: %w", st.error()));
  }
  return sink.Take();
}

base::Status componentImpl::SetState(std::span<const uint8_t> bytes) {
  trace("IComponent.setState", static_cast<int64_t>(bytes.size()));
  auto manager = stateManager();
  if (!manager) return base::Unexpected(base::Errorf("set component state: %w", manager.error()));
  base::MemoryReader source(bytes);
  if (auto st = manager->Load(source); !st) {
    return base::Unexpected(base::Errorf("set component state: %w", st.error()));
  }
  // Done only after a successful load. A program selection still waiting for the audio thread
  // would otherwise be applied on top of the restored state.
  if (programs != nullptr) programs->clearPending();
  return base::OkStatus();
}

// ---------------------------------------------------------------------------
// Parameters

int32_t componentImpl::GetParameterCount() {
  trace("IEditController.getParameterCount");
  auto registry = parameterRegistry();
  // The host's count call has no way to carry an error, so a missing processor or registry looks
  // like a plugin without parameters.
  return registry ? (*registry)->Count() : 0;
}

std::expected<ParameterInfo, base::Error> componentImpl::GetParameterInfo(int32_t index) {
  trace("IEditController.getParameterInfo", index);
  auto registry = parameterRegistry();
  if (!registry) return base::Unexpected(registry.error());
  // Looks up by position in the registry, from 0 to the count less one, whereas the calls below
  // look up by parameter ID.
  const param::Parameter* p = (*registry)->GetByIndex(index);
  if (p == nullptr) return base::Unexpected(vst3::ErrInvalidArgument);
  return ParameterInfo{
      .ID = p->ID,
      .Title = p->Name,
      .ShortTitle = p->ShortName,
      .Units = p->Unit,
      .StepCount = p->StepCount,
      .DefaultValue = p->DefaultValue,
      .UnitID = p->UnitID,
      .Flags = static_cast<int32_t>(p->Flags),
  };
}

std::expected<std::string, base::Error> componentImpl::GetParamStringByValue(uint32_t id, double normalized) {
  trace("IEditController.getParamStringByValue", id, 0, 0, normalized);
  auto registry = parameterRegistry();
  if (!registry) return base::Unexpected(registry.error());
  const param::Parameter* p = (*registry)->Get(id);
  if (p == nullptr) return base::Unexpected(vst3::ErrInvalidArgument);
  return p->FormatValue(normalized);
}

std::expected<double, base::Error> componentImpl::GetParamValueByString(uint32_t id, std::string_view text) {
  trace("IEditController.getParamValueByString", id);
  auto registry = parameterRegistry();
  if (!registry) return base::Unexpected(registry.error());
  const param::Parameter* p = (*registry)->Get(id);
  if (p == nullptr) return base::Unexpected(vst3::ErrInvalidArgument);
  return p->ParseValue(text);
}

double componentImpl::NormalizedParamToPlain(uint32_t id, double normalized) {
  trace("IEditController.normalizedParamToPlain", id, 0, 0, normalized);
  auto registry = parameterRegistry();
  const param::Parameter* p = registry ? (*registry)->Get(id) : nullptr;
  // With an unknown ID or no registry the value comes back unchanged, as this call cannot report
  // an error. `PlainParamToNormalized` does the same in the other direction.
  return p == nullptr ? normalized : p->Denormalize(normalized);
}

double componentImpl::PlainParamToNormalized(uint32_t id, double plain) {
  trace("IEditController.plainParamToNormalized", id, 0, 0, plain);
  auto registry = parameterRegistry();
  const param::Parameter* p = registry ? (*registry)->Get(id) : nullptr;
  return p == nullptr ? plain : p->Normalize(plain);
}

double componentImpl::GetParamNormalized(uint32_t id) {
  auto registry = parameterRegistry();
  const double value = registry ? (*registry)->GetNormalized(id).first : 0.0;
  // Traced after the lookup, unlike the other calls, because the reported number is the result.
  trace("IEditController.getParamNormalized", id, 0, 0, value);
  return value;
}

base::Status componentImpl::SetParamNormalized(uint32_t id, double value) {
  trace("IEditController.setParamNormalized", id, 0, 0, value);
  // The program parameter is dealt with before the registry lookup, and the program object gets
  // the value as the host sent it, without the check and clamp below.
  if (programs != nullptr && id == programs->parameter->ID) return programs->selectFromController(value);
  auto registry = parameterRegistry();
  if (!registry) return base::Unexpected(registry.error());
  param::Parameter* p = (*registry)->Get(id);
  if (p == nullptr) return base::Unexpected(vst3::ErrInvalidArgument);
  // Infinities and NaN are ignored, yet answered with success. The test has to precede the clamp,
  // because NaN fails both comparisons there and would be stored as it is.
  if (!std::isfinite(value)) return base::OkStatus();
  // Values outside the range are pulled to its ends: -0.2 becomes 0.0 and 1.7 becomes 1.0, while
  // 0.3 is kept.
  const double clamped = value <= 0 ? 0.0 : (value >= 1 ? 1.0 : value);
  p->SetNormalized(clamped);
  // Informed after the value is stored, and given the clamped number, so the observer and the
  // registry agree.
  if (auto* observer = dynamic_cast<ControllerParameterProcessor*>(processor.get())) {
    observer->ControllerParameterChanged(id, clamped);
  }
  return base::OkStatus();
}

// ---------------------------------------------------------------------------
// Operations whose host calls are answered elsewhere (the interface object,
// the controller entries and the view bridge); never called.

base::Status componentImpl::CreateView(std::string_view) { return base::Unexpected(vst3::ErrNotImplemented); }

base::Status componentImpl::GetRoutingInfo(vst3::Steinberg_Vst_RoutingInfo*, vst3::Steinberg_Vst_RoutingInfo*) {
  return base::Unexpected(vst3::ErrNotImplemented);
}

base::Status componentImpl::SetComponentHandler(vst3::Steinberg_Vst_IComponentHandler* handler) {
  // The handler is kept by the wrapper, so without one there is nowhere to put it.
  if (wrapper == nullptr) return base::Unexpected(vst3::ErrNotImplemented);
  wrapper->setComponentHandler(handler);
  return base::OkStatus();
}

// Component and controller share one state here, so this is a full load. An observer sees it under
// the name that `SetState` reports.
base::Status componentImpl::SetComponentState(std::span<const uint8_t> bytes) { return SetState(bytes); }

}  // namespace velmor::plugin
