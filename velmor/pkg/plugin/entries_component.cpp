// Entries of IComponent and IAudioProcessor.
#include <span>
#include <vector>

#include "velmor/pkg/framework/state/state.h"
#include "velmor/pkg/plugin/entries.h"
#include "velmor/pkg/plugin/entries_internal.h"
#include "velmor/pkg/plugin/utf16.h"
#include "velmor/pkg/vst3/stream.h"

namespace velmor::plugin {

// Also serves the controller entries: VmEditControllerSetComponentState always loads through here,
// VmEditControllerSetState only when the processor keeps no editor state of its own. A null
// stream, unreadable bytes or a refused state give 1.
int32_t componentSetState(componentWrapper& wrapper, vst3::Steinberg_IBStream* stream) {
  if (stream == nullptr) return 1;
  // Exactly the state's own bytes: a host may keep more after it in the same
  // stream (the controller's state, say), which the next reader expects to
  // find where this one stopped.
  vst3::StreamReader source(vst3::StreamWrapper{stream});
  auto bytes = framework::state::ReadEncoded(source);
  if (!bytes) return 1;
  componentImpl* impl = implOf(&wrapper);
  // Only a processor that implements LatencyChangeProcessor has its latency compared; for others
  // the host is not notified from here.
  const bool reportsLatency =
      impl != nullptr && dynamic_cast<LatencyChangeProcessor*>(impl->processor.get()) != nullptr;
  // Has to be read before SetState, since loading the state may change the latency and the old
  // value could not be recovered afterwards.
  const uint32_t before = reportsLatency ? wrapper.component->GetLatencySamples() : 0;
  if (!wrapper.component->SetState(*bytes)) return 1;
  // Reached only once the state was accepted. With 64 samples before and 256 after, the host is
  // notified; with 64 both times it is not, so loading the same state again stays quiet.
  if (reportsLatency && wrapper.component->GetLatencySamples() != before) wrapper.notifyLatencyChanged();
  return 0;
}

int32_t componentGetState(componentWrapper& wrapper, vst3::Steinberg_IBStream* stream) {
  // The state is produced before the stream is looked at, so the component's GetState runs even
  // when the host passes a null stream and the answer is 1.
  auto bytes = wrapper.component->GetState();
  if (!bytes) return 1;
  if (stream == nullptr) return 1;
  return vst3::StreamWrapper(stream).Write(*bytes) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// IComponent

int32_t VmComponentInitialize(uintptr_t id, vst3::Steinberg_FUnknown* context) noexcept {
  // A caught fault answers 1: the host must not take a failed initialisation
  // for a working instance.
  return withComponent("VmComponentInitialize", id, 1, 1,
                       [&](componentWrapper& w) { return statusOf(w.component->Initialize(context)); });
}

int32_t VmComponentTerminate(uintptr_t id) noexcept {
  // The two numbers after the identifier are the answers for a missing component and for a caught
  // fault, in that order; the lambda runs only when the component was found.
  return withComponent("VmComponentTerminate", id, 1, 1,
                       [&](componentWrapper& w) { return statusOf(w.component->Terminate()); });
}

int32_t VmComponentSetIoMode(uintptr_t id, int32_t mode) noexcept {
  return withComponent("VmComponentSetIoMode", id, 1, 1,
                       [&](componentWrapper& w) { return statusOf(w.component->SetIOMode(mode)); });
}

int32_t VmComponentGetBusCount(uintptr_t id, int32_t mediaType, int32_t direction) noexcept {
  // Here both fallbacks are 0, so a missing component looks to the host like one without buses
  // rather than like an error code.
  return withComponent("VmComponentGetBusCount", id, 0, 0,
                       [&](componentWrapper& w) { return w.component->GetBusCount(mediaType, direction); });
}

int32_t VmComponentGetBusInfo(uintptr_t id, int32_t mediaType, int32_t direction, int32_t index,
                              vst3::Steinberg_Vst_BusInfo* info) noexcept {
  return withComponent("VmComponentGetBusInfo", id, 1, 1, [&](componentWrapper& w) {
    // The media type, direction and index go on as the host gave them; a combination the component
    // does not know comes back as an empty result and becomes 1 below.
    auto bus = w.component->GetBusInfo(mediaType, direction, index);
    // Tested before the first field is written, so the host's record keeps its old contents
    // whenever the answer is 1.
    if (!bus || info == nullptr) return 1;
    info->mediaType = bus->MediaType;
    info->direction = bus->Direction;
    info->channelCount = bus->ChannelCount;
    putUTF16(info->name, bus->Name);
    info->busType = bus->BusType;
    info->flags = bus->Flags;
    return 0;
  });
}

int32_t VmComponentActivateBus(uintptr_t id, int32_t mediaType, int32_t direction, int32_t index,
                               uint8_t state) noexcept {
  return withComponent("VmComponentActivateBus", id, 1, 1, [&](componentWrapper& w) {
    return statusOf(w.component->ActivateBus(mediaType, direction, index, state != 0));
  });
}

int32_t VmComponentSetActive(uintptr_t id, uint8_t state) noexcept {
  return withComponent("VmComponentSetActive", id, 1, 1,
                       [&](componentWrapper& w) { return statusOf(w.component->SetActive(state != 0)); });
}

int32_t VmComponentSetState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept {
  return withComponent("VmComponentSetState", id, 1, 1,
                       [&](componentWrapper& w) { return componentSetState(w, stream); });
}

int32_t VmComponentGetState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept {
  return withComponent("VmComponentGetState", id, 1, 1,
                       [&](componentWrapper& w) { return componentGetState(w, stream); });
}

// ---------------------------------------------------------------------------
// IAudioProcessor

int32_t VmAudioSetBusArrangements(uintptr_t id, const uint64_t* inputs, int32_t numIns, const uint64_t* outputs,
                                  int32_t numOuts) noexcept {
  return withComponent("VmAudioSetBusArrangements", id, 1, 1, [&](componentWrapper& w) {
    // Must come before the casts to size_t below: a count of -1 would turn into the largest size_t
    // and describe a span far beyond the host's array.
    if (numIns < 0 || numOuts < 0) return 1;
    // A null array is accepted as long as its count is 0. An instrument without audio inputs may
    // thus get inputs null with numIns 0, and outputs with numOuts 1.
    if ((inputs == nullptr && numIns > 0) || (outputs == nullptr && numOuts > 0)) return 1;
    // After the checks above, a count below 1 can only be 0; the empty span is then built without
    // using the pointer, which may be null.
    const std::span<const uint64_t> in = numIns < 1 ? std::span<const uint64_t>{}
                                                    : std::span<const uint64_t>(inputs, static_cast<size_t>(numIns));
    const std::span<const uint64_t> out =
        numOuts < 1 ? std::span<const uint64_t>{} : std::span<const uint64_t>(outputs, static_cast<size_t>(numOuts));
    return statusOf(w.component->SetBusArrangements(in, out));
  });
}

int32_t VmAudioGetBusArrangement(uintptr_t id, int32_t direction, int32_t index, uint64_t* arrangement) noexcept {
  return withComponent("VmAudioGetBusArrangement", id, 1, 1, [&](componentWrapper& w) {
    auto found = w.component->GetBusArrangement(direction, index);
    // The host's value is written only on success, so it stays as it was for an unknown bus.
    if (!found || arrangement == nullptr) return 1;
    *arrangement = *found;
    return 0;
  });
}

int32_t VmAudioCanProcessSampleSize(uintptr_t id, int32_t symbolicSampleSize) noexcept {
  return withComponent("VmAudioCanProcessSampleSize", id, 1, 1, [&](componentWrapper& w) {
    // The answer is a status, not a boolean: 0 means the sample size is supported and 1 that it is
    // not, which is also what a missing component gives.
    return statusOf(w.component->CanProcessSampleSize(symbolicSampleSize));
  });
}

uint32_t VmAudioGetLatencySamples(uintptr_t id) noexcept {
  // The fallbacks are unsigned to match the entry's result type; 0 tells the host that there is no
  // delay to compensate.
  return withComponent("VmAudioGetLatencySamples", id, 0u, 0u,
                       [&](componentWrapper& w) { return w.component->GetLatencySamples(); });
}

int32_t VmAudioSetupProcessing(uintptr_t id, const vst3::Steinberg_Vst_ProcessSetup* setup) noexcept {
  return withComponent("VmAudioSetupProcessing", id, 1, 1, [&](componentWrapper& w) {
    if (setup == nullptr) return 1;
    // The component gets the address of this local copy, not of the host's record. The pointer is
    // valid only until SetupProcessing returns, so values needed later have to be copied out
    // during the call.
    const ProcessSetup copy{
        .ProcessMode = setup->processMode,
        .SymbolicSampleSize = setup->symbolicSampleSize,
        .MaxSamplesPerBlock = setup->maxSamplesPerBlock,
        .SampleRate = setup->sampleRate,
    };
    return statusOf(w.component->SetupProcessing(&copy));
  });
}

int32_t VmAudioSetProcessing(uintptr_t id, uint8_t state) noexcept {
  return withComponent("VmAudioSetProcessing", id, 1, 1,
                       [&](componentWrapper& w) { return statusOf(w.component->SetProcessing(state != 0)); });
}

int32_t VmAudioProcess(uintptr_t id, vst3::Steinberg_Vst_ProcessData* data) noexcept {
  // After a caught fault the host's audio thread goes on: 0.
  return withComponent("VmAudioProcess", id, 1, 0,
                       [&](componentWrapper& w) { return statusOf(w.component->Process(data)); });
}

uint32_t VmAudioGetTailSamples(uintptr_t id) noexcept {
  // A missing component or a caught fault reports 0, which in VST3 means no tail, so the host need
  // not keep processing after the input falls silent.
  return withComponent("VmAudioGetTailSamples", id, 0u, 0u,
                       [&](componentWrapper& w) { return w.component->GetTailSamples(); });
}

}  // namespace velmor::plugin
