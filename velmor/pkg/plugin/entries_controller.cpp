// Entries of IEditController, IMidiMapping and IUnitInfo.
#include <cstring>
#include <string>

#include "base/io.h"
#include "velmor/pkg/plugin/entries.h"
#include "velmor/pkg/plugin/entries_internal.h"
#include "velmor/pkg/plugin/utf16.h"
#include "velmor/pkg/vst3/stream.h"

namespace velmor::plugin {

namespace {

// trace(wrapper, method, value): a controller call traced through the
// wrapper's component.
void trace(componentWrapper& wrapper, std::string_view method, int64_t value = 0) {
  // Without a component implementation behind the wrapper the call is simply not traced; the entry
  // itself goes on.
  if (componentImpl* impl = implOf(&wrapper)) impl->trace(method, value);
}

// Null when the wrapper has no implementation or the implementation has no processor. A
// dynamic_cast of a null pointer gives null, so callers cast the result directly and test only
// once.
Processor* processorOf(componentWrapper& wrapper) {
  componentImpl* impl = implOf(&wrapper);
  return impl == nullptr ? nullptr : impl->processor.get();
}

// Takes the identifier instead of a wrapper because the program entries do not go through
// withComponent. The result still belongs to the component and is meant for use within the current
// entry only.
factoryPrograms* getFactoryPrograms(uintptr_t id) {
  componentImpl* impl = implOf(lookupComponent(id));
  return impl == nullptr ? nullptr : impl->programs.get();
}

}  // namespace

// ---------------------------------------------------------------------------
// Controller state

int32_t VmEditControllerSetComponentState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept {
  return withComponent("VmEditControllerSetComponentState", id, 1, 1, [&](componentWrapper& w) {
    trace(w, "IEditController.setComponentState");
    // Loads into the same component as VmComponentSetState. If the host sends one state through
    // both entries, a latency going from 0 to 128 is notified on the first load; the second finds
    // 128 before and after and notifies nothing.
    return componentSetState(w, stream);
  });
}

int32_t VmEditControllerSetState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept {
  return withComponent("VmEditControllerSetState", id, 1, 1, [&](componentWrapper& w) {
    trace(w, "IEditController.setState");
    auto* editorState = dynamic_cast<EditorStateProvider*>(processorOf(w));
    // Without separate editor state the controller's state is the component's state.
    // VmEditControllerGetState makes the same choice by the same cast; the two must stay in step,
    // or bytes saved in one format would be loaded as the other.
    if (editorState == nullptr) return componentSetState(w, stream);
    if (stream == nullptr) return 1;
    // Reads to the end of the stream, unlike componentSetState, which stops after its own bytes;
    // LoadEditorState therefore also sees whatever the host keeps behind the editor's data.
    auto bytes = vst3::StreamWrapper(stream).ReadAll();
    if (!bytes) return 1;
    base::MemoryReader reader(*bytes);
    return statusOf(editorState->LoadEditorState(reader));
  });
}

int32_t VmEditControllerGetState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept {
  return withComponent("VmEditControllerGetState", id, 1, 1, [&](componentWrapper& w) {
    trace(w, "IEditController.getState");
    auto* editorState = dynamic_cast<EditorStateProvider*>(processorOf(w));
    if (editorState == nullptr) return componentGetState(w, stream);
    base::MemoryWriter writer;
    // The editor state is collected in memory first, so a save that fails halfway leaves nothing
    // in the host's stream.
    if (!editorState->SaveEditorState(writer)) return 1;
    if (stream == nullptr) return 1;
    return vst3::StreamWrapper(stream).Write(writer.bytes()) ? 0 : 1;
  });
}

// ---------------------------------------------------------------------------
// Parameters

int32_t VmEditControllerGetParameterCount(uintptr_t id) noexcept {
  return withComponent("VmEditControllerGetParameterCount", id, 0, 0,
                       [&](componentWrapper& w) { return w.component->GetParameterCount(); });
}

int32_t VmEditControllerGetParameterInfo(uintptr_t id, int32_t index, vst3::Steinberg_Vst_ParameterInfo* info) noexcept {
  return withComponent("VmEditControllerGetParameterInfo", id, 1, 1, [&](componentWrapper& w) {
    // Checked before the component is asked; as the lookup by index is also tested before the
    // first assignment, the record is either filled or left untouched.
    if (info == nullptr) return 1;
    auto p = w.component->GetParameterInfo(index);
    if (!p) return 1;
    info->id = p->ID;
    putUTF16(info->title, p->Title);
    putUTF16(info->shortTitle, p->ShortTitle);
    putUTF16(info->units, p->Units);
    info->stepCount = p->StepCount;
    info->defaultNormalizedValue = p->DefaultValue;
    info->unitId = p->UnitID;
    info->flags = p->Flags;
    return 0;
  });
}

int32_t VmEditControllerGetParamStringByValue(uintptr_t id, uint32_t paramID, double normalized,
                                              char16* string) noexcept {
  return withComponent("VmEditControllerGetParamStringByValue", id, 1, 1, [&](componentWrapper& w) {
    auto text = w.component->GetParamStringByValue(paramID, normalized);
    if (!text) return 1;
    // A null buffer is no error: the conversion has already run, and 0 still tells the host that
    // the value has a text.
    if (string != nullptr) putUTF16(string, *text);
    return 0;
  });
}

int32_t VmEditControllerGetParamValueByString(uintptr_t id, uint32_t paramID, const char16* string,
                                              double* normalized) noexcept {
  return withComponent("VmEditControllerGetParamValueByString", id, 1, 1, [&](componentWrapper& w) {
    // Null text is handed on as empty text, leaving it to the component whether that gives a
    // value.
    const std::string text = string == nullptr ? std::string() : takeUTF16(string);
    auto value = w.component->GetParamValueByString(paramID, text);
    // Unlike the text buffer in VmEditControllerGetParamStringByValue, a null destination is
    // refused here, though only after the text was converted.
    if (!value || normalized == nullptr) return 1;
    *normalized = *value;
    return 0;
  });
}

double VmEditControllerNormalizedParamToPlain(uintptr_t id, uint32_t paramID, double normalized) noexcept {
  // For a missing component the input comes straight back, so 0.25 gives 0.25; a caught fault
  // gives 0.0 instead.
  return withComponent("VmEditControllerNormalizedParamToPlain", id, normalized, 0.0, [&](componentWrapper& w) {
    return w.component->NormalizedParamToPlain(paramID, normalized);
  });
}

double VmEditControllerPlainParamToNormalized(uintptr_t id, uint32_t paramID, double plain) noexcept {
  // The same fallback as above, in the other direction: a plain 440.0 for a missing component
  // returns as 440.0, which is outside the normalized range of 0 to 1.
  return withComponent("VmEditControllerPlainParamToNormalized", id, plain, 0.0, [&](componentWrapper& w) {
    return w.component->PlainParamToNormalized(paramID, plain);
  });
}

double VmEditControllerGetParamNormalized(uintptr_t id, uint32_t paramID) noexcept {
  // The 0.0 for a missing component or a caught fault cannot be told apart from a parameter that
  // stands at 0.
  return withComponent("VmEditControllerGetParamNormalized", id, 0.0, 0.0,
                       [&](componentWrapper& w) { return w.component->GetParamNormalized(paramID); });
}

int32_t VmEditControllerSetParamNormalized(uintptr_t id, uint32_t paramID, double value) noexcept {
  return withComponent("VmEditControllerSetParamNormalized", id, 1, 1, [&](componentWrapper& w) {
    return statusOf(w.component->SetParamNormalized(paramID, value));
  });
}

int32_t VmEditControllerSetComponentHandler(uintptr_t id, vst3::Steinberg_Vst_IComponentHandler* handler) noexcept {
  return withComponent("VmEditControllerSetComponentHandler", id, 1, 1, [&](componentWrapper& w) {
    // The traced value is 1 when a handler is set and 0 when the host clears it with null; null is
    // passed on to the wrapper as well, and the entry answers 0 in both cases.
    trace(w, "IEditController.setComponentHandler", handler != nullptr ? 1 : 0);
    w.setComponentHandler(handler);
    return 0;
  });
}

// ---------------------------------------------------------------------------
// MIDI mapping

int32_t VmHasMIDIControllerMapping(uintptr_t id) noexcept {
  return withComponent("VmHasMIDIControllerMapping", id, 0, 0, [&](componentWrapper& w) {
    // Decided by the processor's type alone; a 1 does not promise that any particular controller
    // has a parameter.
    return dynamic_cast<MIDIControllerMapper*>(processorOf(w)) != nullptr ? 1 : 0;
  });
}

int32_t VmGetMIDIControllerAssignment(uintptr_t id, int32_t busIndex, int16_t channel, int16_t controller,
                                      uint32_t* paramID) noexcept {
  return withComponent("VmGetMIDIControllerAssignment", id, 1, 1, [&](componentWrapper& w) {
    Processor* processor = processorOf(w);
    auto* mapper = dynamic_cast<MIDIControllerMapper*>(processor);
    // This also covers a missing processor, since the cast of null gives null; the calls on
    // processor below rely on it.
    if (mapper == nullptr || paramID == nullptr) return 1;
    const bus::Configuration* config = processor->GetBuses();
    if (config == nullptr || busIndex < 0) return 1;
    // The index counts event input buses only: with one such bus, 0 is accepted and 1 is refused.
    if (busIndex >= config->GetBusCount(bus::MediaType::kEvent, bus::Direction::kInput)) return 1;
    // Read as unsigned 16-bit numbers, so negative values are refused.
    if (static_cast<uint16_t>(channel) >= 16 || static_cast<uint16_t>(controller) >= vst3::kCountCtrlNumber) return 1;
    // The mapper is asked only for an existing bus, a channel from 0 to 15 and a controller below
    // kCountCtrlNumber. A channel of -1, read as 65535, has been turned away above.
    const std::optional<uint32_t> assigned = mapper->MIDIControllerAssignment(busIndex, channel, controller);
    const param::Registry* registry = processor->GetParameters();
    // An assignment counts only if it names a registered parameter, so the host never receives an
    // identifier the registry does not know. On every refusal *paramID stays unwritten.
    if (!assigned || registry == nullptr || *assigned == vst3::kNoParamId || registry->Get(*assigned) == nullptr) {
      return 1;
    }
    *paramID = *assigned;
    return 0;
  });
}

// ---------------------------------------------------------------------------
// Factory programs as unit information

int32_t VmFactoryProgramListCount(uintptr_t id) noexcept {
  // A component has one list of factory programs or none, so the count is 1 or 0; an unknown
  // identifier ends up as 0 too.
  return recoverPanicResult("VmFactoryProgramListCount", int32_t{0},
                            [&] { return getFactoryPrograms(id) != nullptr ? 1 : 0; });
}

int32_t VmFactoryProgramListInfo(uintptr_t id, vst3::Steinberg_Vst_ProgramListInfo* info) noexcept {
  return recoverPanicResult("VmFactoryProgramListInfo", int32_t{1}, [&] {
    const factoryPrograms* programs = getFactoryPrograms(id);
    if (programs == nullptr || info == nullptr) return 1;
    // Clears the whole record first, so that anything the assignments below do not write reads as
    // zero instead of old host memory.
    std::memset(info, 0, sizeof *info);
    info->id = programs->list.ID;
    info->programCount = static_cast<int32_t>(programs->list.Names.size());
    putUTF16(info->name, programs->list.Name);
    return 0;
  });
}

int32_t VmFactoryProgramName(uintptr_t id, int32_t listID, int32_t programIndex, char16* name) noexcept {
  return recoverPanicResult("VmFactoryProgramName", int32_t{1}, [&] {
    const factoryPrograms* programs = getFactoryPrograms(id);
    // The identifier must be the one that VmFactoryProgramListInfo reported, as only that list
    // exists.
    if (programs == nullptr || name == nullptr || listID != programs->list.ID) return 1;
    // The sign is tested before the cast to size_t. With 8 programs, 0 to 7 pass, while -1 and 8
    // give 1 and leave the name buffer alone.
    if (programIndex < 0 || static_cast<size_t>(programIndex) >= programs->list.Names.size()) return 1;
    putUTF16(name, programs->list.Names[static_cast<size_t>(programIndex)]);
    return 0;
  });
}

}  // namespace velmor::plugin
