// The component interface object and its five tables.
#include <cstring>
#include <new>

#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/entries.h"

namespace velmor::plugin::cbridge {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)

namespace {

// The object behind each sub-object; null for a null interface pointer, whose
// calls then find no component.
Component* fromComponent(void* p) { return static_cast<Component*>(p); }
// The host holds the address of the sub-object, not of the Component around it, so a direct cast
// to Component would read the wrong memory. The back pointer set by createComponent leads to the
// right place.
Component* fromAudio(void* p) { return p == nullptr ? nullptr : static_cast<AudioProcessorInterface*>(p)->component; }
Component* fromController(void* p) {
  return p == nullptr ? nullptr : static_cast<EditControllerInterface*>(p)->component;
}
Component* fromMidi(void* p) { return p == nullptr ? nullptr : static_cast<MIDIMappingInterface*>(p)->component; }
// The owner serves reference counting and queryInterface; the unit calls themselves take the
// identifier from the sub-object's own copy, through unitsID.
Component* fromUnits(void* p) { return p == nullptr ? nullptr : static_cast<ProgramInfoInterface*>(p)->owner; }
uintptr_t idOf(Component* c) { return c == nullptr ? 0 : c->vmComponent; }
// Correct only for the IComponent pointer, which is the address of the Component itself. Any other
// object pointer also converts to void* and would land here, so sub-object pointers must first go
// through their own from function.
uintptr_t idOf(void* p) { return idOf(fromComponent(p)); }

// ---------------------------------------------------------------------------
// FUnknown, shared by the five interfaces.

tresult queryComponent(Component* c, const TUID iid, void** obj) {
  // Null identifiers and out pointers are refused rather than dereferenced.
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // The out pointer is already null by now, so every refusal from here on leaves the host with
  // null.
  if (c == nullptr || iid == nullptr) return kInvalidArgument;
  void* found = nullptr;
  // FUnknown gives the same address whichever of the five interfaces is asked, so a host can
  // compare these pointers to tell whether two interfaces belong to one object.
  if (SameIID(iid, Steinberg_FUnknown_iid) || SameIID(iid, Steinberg_IPluginBase_iid) ||
      SameIID(iid, Steinberg_Vst_IComponent_iid)) {
    found = c;
  } else if (SameIID(iid, Steinberg_Vst_IAudioProcessor_iid)) {
    found = &c->audioProcessor;
  } else if (SameIID(iid, Steinberg_Vst_IEditController_iid)) {
    found = &c->editController;
  } else if (SameIID(iid, Steinberg_Vst_IUnitInfo_iid)) {
    // The sub-object always exists with its table filled in; it is offered only when the component
    // has a factory program list. Otherwise found stays null and the answer is kNoInterface.
    if (VmFactoryProgramListCount(c->vmComponent) != 0) found = &c->programs;
  } else if (SameIID(iid, Steinberg_Vst_IMidiMapping_iid)) {
    if (VmHasMIDIControllerMapping(c->vmComponent) != 0) found = &c->midiMapping;
  }
  if (found == nullptr) return kNoInterface;
  // One count covers all five interfaces, so a reference taken through one may be released through
  // another. It is taken before the pointer is handed out.
  c->refCount.fetch_add(1);
  *obj = found;
  return kResultOk;
}

// fetch_add gives the old value, hence the + 1: a count of 1 becomes 2 and 2 is returned.
uint32_t addRefComponent(Component* c) {
  if (c == nullptr) return 0;
  return static_cast<uint32_t>(c->refCount.fetch_add(1) + 1);
}

// The atomic subtraction lets exactly one thread see the count reach 0, and that thread frees the
// object. With two references the first release returns 1 and the second returns 0.
uint32_t releaseComponent(Component* c) {
  if (c == nullptr) return 0;
  const int32_t left = c->refCount.fetch_sub(1) - 1;
  if (left == 0) {
    // The identifier is read from the object, so the bridge side must be released before the
    // delete. After the delete only the local count may be used.
    VmReleaseComponent(c->vmComponent);
    delete c;
  }
  return static_cast<uint32_t>(left);
}

// The tables need plain function pointers, so the way from interface pointer to component is a
// template argument. Each interface gets its own instance, and all of them share the one count and
// the one set of answers.
template <Component* (*From)(void*)>
tresult queryAny(void* p, const TUID iid, void** obj) noexcept {
  if (p == nullptr) {
    if (obj != nullptr) *obj = nullptr;
    return kInvalidArgument;
  }
  return queryComponent(From(p), iid, obj);
}
template <Component* (*From)(void*)>
uint32_t addRefAny(void* p) noexcept {
  return p == nullptr ? 0 : addRefComponent(From(p));
}
// When this returns 0 the sub-objects are gone too, since they lie inside the Component; no
// interface pointer to it may be used again.
template <Component* (*From)(void*)>
uint32_t releaseAny(void* p) noexcept {
  return p == nullptr ? 0 : releaseComponent(From(p));
}

// ---------------------------------------------------------------------------
// IComponent

tresult cInitialize(void* p, Steinberg_FUnknown* context) noexcept {
  return VmComponentInitialize(idOf(p), context);
}
tresult cTerminate(void* p) noexcept { return VmComponentTerminate(idOf(p)); }
// The edit controller is part of this same object and is reached through queryInterface, so there
// is no separate controller class to name.
tresult cGetControllerClassId(void*, TUID) noexcept { return kNotImplemented; }
tresult cSetIoMode(void* p, int32_t mode) noexcept { return VmComponentSetIoMode(idOf(p), mode); }
int32_t cGetBusCount(void* p, int32_t type, int32_t dir) noexcept {
  return VmComponentGetBusCount(idOf(p), type, dir);
}
tresult cGetBusInfo(void* p, int32_t type, int32_t dir, int32_t index, Steinberg_Vst_BusInfo* bus) noexcept {
  return VmComponentGetBusInfo(idOf(p), type, dir, index, bus);
}
tresult cGetRoutingInfo(void*, Steinberg_Vst_RoutingInfo*, Steinberg_Vst_RoutingInfo*) noexcept {
  return kNotImplemented;
}
tresult cActivateBus(void* p, int32_t type, int32_t dir, int32_t index, TBool state) noexcept {
  return VmComponentActivateBus(idOf(p), type, dir, index, state);
}
tresult cSetActive(void* p, TBool state) noexcept { return VmComponentSetActive(idOf(p), state); }
tresult cSetState(void* p, Steinberg_IBStream* state) noexcept { return VmComponentSetState(idOf(p), state); }
tresult cGetState(void* p, Steinberg_IBStream* state) noexcept { return VmComponentGetState(idOf(p), state); }

// The slots are matched by position and must keep the order of the binary interface: three of
// FUnknown, two of IPluginBase, then those of IComponent. cSetState and cGetState have the same
// signature, so swapping them would still compile.
constinit const Steinberg_Vst_IComponentVtbl kComponentVtbl = {
    queryAny<fromComponent>,
    addRefAny<fromComponent>,
    releaseAny<fromComponent>,
    cInitialize,
    cTerminate,
    cGetControllerClassId,
    cSetIoMode,
    cGetBusCount,
    cGetBusInfo,
    cGetRoutingInfo,
    cActivateBus,
    cSetActive,
    cSetState,
    cGetState,
};

// ---------------------------------------------------------------------------
// IAudioProcessor

uintptr_t audioID(void* p) { return idOf(fromAudio(p)); }

// The arrays and their counts are passed on as the host gave them; nothing is checked at this
// level.
tresult aSetBusArrangements(void* p, uint64_t* inputs, int32_t numIns, uint64_t* outputs, int32_t numOuts) noexcept {
  return VmAudioSetBusArrangements(audioID(p), inputs, numIns, outputs, numOuts);
}
tresult aGetBusArrangement(void* p, int32_t dir, int32_t index, uint64_t* arr) noexcept {
  return VmAudioGetBusArrangement(audioID(p), dir, index, arr);
}
tresult aCanProcessSampleSize(void* p, int32_t size) noexcept {
  return VmAudioCanProcessSampleSize(audioID(p), size);
}
uint32_t aGetLatencySamples(void* p) noexcept { return VmAudioGetLatencySamples(audioID(p)); }
tresult aSetupProcessing(void* p, Steinberg_Vst_ProcessSetup* setup) noexcept {
  return VmAudioSetupProcessing(audioID(p), setup);
}
tresult aSetProcessing(void* p, TBool state) noexcept { return VmAudioSetProcessing(audioID(p), state); }
// Hosts call this for every audio block on their real-time thread, so this step only looks up the
// identifier and forwards, with no lock or allocation of its own.
tresult aProcess(void* p, Steinberg_Vst_ProcessData* data) noexcept { return VmAudioProcess(audioID(p), data); }
uint32_t aGetTailSamples(void* p) noexcept { return VmAudioGetTailSamples(audioID(p)); }

// Position decides here too: aGetLatencySamples and aGetTailSamples share a signature, so the
// compiler would not notice an exchange.
constinit const Steinberg_Vst_IAudioProcessorVtbl kAudioProcessorVtbl = {
    queryAny<fromAudio>,   addRefAny<fromAudio>, releaseAny<fromAudio>, aSetBusArrangements,
    aGetBusArrangement,    aCanProcessSampleSize, aGetLatencySamples,   aSetupProcessing,
    aSetProcessing,        aProcess,              aGetTailSamples,
};

// ---------------------------------------------------------------------------
// IEditController

uintptr_t controllerID(void* p) { return idOf(fromController(p)); }

// The component's own initialize and terminate do the work.
tresult eInitialize(void*, Steinberg_FUnknown*) noexcept { return kResultOk; }
// A host that terminates both the component and the controller interface ends the component once,
// through cTerminate.
tresult eTerminate(void*) noexcept { return kResultOk; }
tresult eSetComponentState(void* p, Steinberg_IBStream* state) noexcept {
  return VmEditControllerSetComponentState(controllerID(p), state);
}
tresult eSetState(void* p, Steinberg_IBStream* state) noexcept {
  return VmEditControllerSetState(controllerID(p), state);
}
tresult eGetState(void* p, Steinberg_IBStream* state) noexcept {
  return VmEditControllerGetState(controllerID(p), state);
}
int32_t eGetParameterCount(void* p) noexcept { return VmEditControllerGetParameterCount(controllerID(p)); }
tresult eGetParameterInfo(void* p, int32_t index, Steinberg_Vst_ParameterInfo* info) noexcept {
  return VmEditControllerGetParameterInfo(controllerID(p), index, info);
}
tresult eGetParamStringByValue(void* p, uint32_t id, double value, char16* string) noexcept {
  return VmEditControllerGetParamStringByValue(controllerID(p), id, value, string);
}
tresult eGetParamValueByString(void* p, uint32_t id, char16* string, double* value) noexcept {
  return VmEditControllerGetParamValueByString(controllerID(p), id, string, value);
}
double eNormalizedParamToPlain(void* p, uint32_t id, double value) noexcept {
  return VmEditControllerNormalizedParamToPlain(controllerID(p), id, value);
}
double ePlainParamToNormalized(void* p, uint32_t id, double plain) noexcept {
  return VmEditControllerPlainParamToNormalized(controllerID(p), id, plain);
}
double eGetParamNormalized(void* p, uint32_t id) noexcept {
  return VmEditControllerGetParamNormalized(controllerID(p), id);
}
tresult eSetParamNormalized(void* p, uint32_t id, double value) noexcept {
  return VmEditControllerSetParamNormalized(controllerID(p), id, value);
}
tresult eSetComponentHandler(void* p, Steinberg_Vst_IComponentHandler* handler) noexcept {
  return VmEditControllerSetComponentHandler(controllerID(p), handler);
}
// Only the view named "editor" (exact bytes) exists.
Steinberg_IPlugView* eCreateView(void* p, FIDString name) noexcept {
  // The null tests must come first, because strcmp may not be given a null pointer.
  if (p == nullptr || name == nullptr || std::strcmp(name, kViewTypeEditor) != 0) return nullptr;
  // The view takes its reference on the controller interface, so p is passed rather than the
  // Component. As the count is shared, an open view keeps the whole component alive.
  return createPlugView(p, controllerID(p));
}

// eSetComponentState, eSetState and eGetState share one signature, so their order rests on this
// list alone.
constinit const Steinberg_Vst_IEditControllerVtbl kEditControllerVtbl = {
    queryAny<fromController>,
    addRefAny<fromController>,
    releaseAny<fromController>,
    eInitialize,
    eTerminate,
    eSetComponentState,
    eSetState,
    eGetState,
    eGetParameterCount,
    eGetParameterInfo,
    eGetParamStringByValue,
    eGetParamValueByString,
    eNormalizedParamToPlain,
    ePlainParamToNormalized,
    eGetParamNormalized,
    eSetParamNormalized,
    eSetComponentHandler,
    eCreateView,
};

// ---------------------------------------------------------------------------
// IMidiMapping

tresult mGetMidiControllerAssignment(void* p, int32_t busIndex, int16_t channel, int16_t controller,
                                     uint32_t* id) noexcept {
  // The null check on the out pointer is made here; bus, channel and controller numbers go on
  // unchecked.
  if (id == nullptr) return kInvalidArgument;
  return VmGetMIDIControllerAssignment(idOf(fromMidi(p)), busIndex, channel, controller, id);
}

constinit const Steinberg_Vst_IMidiMappingVtbl kMidiMappingVtbl = {
    queryAny<fromMidi>,
    addRefAny<fromMidi>,
    releaseAny<fromMidi>,
    mGetMidiControllerAssignment,
};

// ---------------------------------------------------------------------------
// IUnitInfo: one root unit owning the factory program list.

uintptr_t unitsID(void* p) { return p == nullptr ? 0 : static_cast<ProgramInfoInterface*>(p)->componentID; }

int32_t uGetUnitCount(void*) noexcept { return 1; }
tresult uGetUnitInfo(void* p, int32_t index, Steinberg_Vst_UnitInfo* info) noexcept {
  // uGetUnitCount reports one unit, so 0 is the only valid index.
  if (index != 0 || info == nullptr) return kInvalidArgument;
  // The list is read into a local record first, so a component without one gets kResultFalse and
  // the host's record stays untouched.
  Steinberg_Vst_ProgramListInfo list{};
  if (VmFactoryProgramListInfo(unitsID(p), &list) != kResultOk) return kResultFalse;
  std::memset(info, 0, sizeof *info);
  info->id = kRootUnitId;
  info->parentUnitId = kNoParentUnitId;
  // The root unit takes the name of its program list. The copy is sized by the destination, so the
  // name in the list record must be at least as large.
  std::memcpy(info->name, list.name, sizeof info->name);
  // This identifier ties the unit to its list; the host passes it back as listId when it asks for
  // program names.
  info->programListId = list.id;
  return kResultOk;
}
// The same count decides in queryComponent whether this interface is offered at all.
int32_t uGetProgramListCount(void* p) noexcept { return VmFactoryProgramListCount(unitsID(p)); }
tresult uGetProgramListInfo(void* p, int32_t index, Steinberg_Vst_ProgramListInfo* info) noexcept {
  if (index != 0 || info == nullptr) return kInvalidArgument;
  return VmFactoryProgramListInfo(unitsID(p), info);
}
tresult uGetProgramName(void* p, int32_t listId, int32_t programIndex, char16* name) noexcept {
  if (name == nullptr) return kInvalidArgument;
  // Only the name buffer is checked here; the list identifier and program index are passed on as
  // given.
  return VmFactoryProgramName(unitsID(p), listId, programIndex, name);
}
tresult uGetProgramInfo(void*, int32_t, int32_t, const char*, char16*) noexcept { return kResultFalse; }
tresult uHasProgramPitchNames(void*, int32_t, int32_t) noexcept { return kResultFalse; }
tresult uGetProgramPitchName(void*, int32_t, int32_t, int16_t, char16*) noexcept { return kResultFalse; }
int32_t uGetSelectedUnit(void*) noexcept { return kRootUnitId; }
// The root unit is the only one and so is always the selected one; choosing it succeeds without
// storing anything, and any other unit is refused.
tresult uSelectUnit(void*, int32_t unit) noexcept { return unit == kRootUnitId ? kResultOk : kInvalidArgument; }
// The out parameter is not written, so a host must go by the answer.
tresult uGetUnitByBus(void*, int32_t, int32_t, int32_t, int32_t, int32_t*) noexcept { return kResultFalse; }
tresult uSetUnitProgramData(void*, int32_t, int32_t, Steinberg_IBStream*) noexcept { return kNotImplemented; }

// Several neighbouring slots have similar signatures, so a new or moved entry has to be checked
// against the order of IUnitInfo.
constinit const Steinberg_Vst_IUnitInfoVtbl kUnitInfoVtbl = {
    queryAny<fromUnits>,  addRefAny<fromUnits>,  releaseAny<fromUnits>, uGetUnitCount,    uGetUnitInfo,
    uGetProgramListCount, uGetProgramListInfo,   uGetProgramName,       uGetProgramInfo,  uHasProgramPitchNames,
    uGetProgramPitchName, uGetSelectedUnit,      uSelectUnit,           uGetUnitByBus,    uSetUnitProgramData,
};

}  // namespace

// The nothrow form of new matters: an exception leaving this noexcept function would end the
// process, whereas null lets the caller report the failure.
Component* createComponent(uintptr_t id) noexcept {
  auto* c = new (std::nothrow) Component{};
  if (c == nullptr) return nullptr;
  c->lpVtbl = &kComponentVtbl;
  // Each sub-object points back to this very address, so a Component has to stay where it was
  // allocated.
  c->audioProcessor = {&kAudioProcessorVtbl, c};
  c->editController = {&kEditControllerVtbl, c};
  c->midiMapping = {&kMidiMappingVtbl, c};
  // The identifier is stored twice, here and in vmComponent. Both must stay equal, or the unit
  // calls would reach another component than the rest.
  c->programs = {&kUnitInfoVtbl, c, id};
  c->vmComponent = id;
  // The first reference belongs to the caller. In factoryCreateInstance the count goes from 1 to 2
  // with queryInterface and back to 1 with release; if the interface is refused, the same release
  // takes it from 1 to 0 and frees the object.
  c->refCount.store(1);
  return c;
}

}  // namespace velmor::plugin::cbridge
