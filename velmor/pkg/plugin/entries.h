// File: velmor/pkg/plugin/entries.h
//
// The bridge entries: one plain function per host operation, called by the
// interface tables (velmor/pkg/plugin/cbridge). The first argument of a
// component entry is the component identifier; factory entries have none.
//
// Common rules:
//  - The identifier is looked up without a lock; an unknown or released
//    identifier gives the entry's answer for a missing component.
//  - Status entries answer 0 or 1: 1 for a missing component, an error of
//    the operation (never logged) or a caught fault.
//  - Value entries give a count, a number, an object or nothing: 0, 0.0 or
//    null for a missing component and after a caught fault (unless noted).
//  - Every entry catches every fault of the logic it calls and logs
//    "velmor: panic in <entry>: <fault>\n<stack>\n" (panic.h). None throws.
//  - Booleans arrive as one byte; any non-zero value is true. Host records
//    are untrusted: null pointers, bad indices and hostile streams give
//    result codes, never a crash.
#ifndef VELMOR_PKG_PLUGIN_ENTRIES_H_
#define VELMOR_PKG_PLUGIN_ENTRIES_H_

#include <cstdint>

#include "velmor/pkg/vst3/vst3.h"

namespace velmor::plugin {

using vst3::char16;

// Factory. VmGetFactoryInfo fills the non-null fields (64, 256 and 128
// bytes) and stores 16 (all strings Unicode) into flags. VmGetClassInfo: 0,
// or 1 for a bad index or no class list. VmCreateInstance: a new interface
// object carrying one reference, or null.
void VmGetFactoryInfo(char* vendor, char* url, char* email, int32_t* flags) noexcept;
int32_t VmCountClasses() noexcept;
int32_t VmGetClassInfo(int32_t index, char* cid, int32_t* cardinality, char* category, char* name) noexcept;
void* VmCreateInstance(const char* cid) noexcept;

// VmReleaseComponent(id): the final release of an instance's interface
// object: unregisters, terminates and drops the host's component handler.
void VmReleaseComponent(uintptr_t id) noexcept;

// IComponent.
int32_t VmComponentInitialize(uintptr_t id, vst3::Steinberg_FUnknown* context) noexcept;
int32_t VmComponentTerminate(uintptr_t id) noexcept;
int32_t VmComponentSetIoMode(uintptr_t id, int32_t mode) noexcept;
int32_t VmComponentGetBusCount(uintptr_t id, int32_t mediaType, int32_t direction) noexcept;
int32_t VmComponentGetBusInfo(uintptr_t id, int32_t mediaType, int32_t direction, int32_t index,
                              vst3::Steinberg_Vst_BusInfo* info) noexcept;
int32_t VmComponentActivateBus(uintptr_t id, int32_t mediaType, int32_t direction, int32_t index,
                               uint8_t state) noexcept;
int32_t VmComponentSetActive(uintptr_t id, uint8_t state) noexcept;
int32_t VmComponentSetState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept;
int32_t VmComponentGetState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept;

// IAudioProcessor. VmAudioProcess answers 0 after a caught fault.
int32_t VmAudioSetBusArrangements(uintptr_t id, const uint64_t* inputs, int32_t numIns, const uint64_t* outputs,
                                  int32_t numOuts) noexcept;
int32_t VmAudioGetBusArrangement(uintptr_t id, int32_t direction, int32_t index, uint64_t* arrangement) noexcept;
int32_t VmAudioCanProcessSampleSize(uintptr_t id, int32_t symbolicSampleSize) noexcept;
uint32_t VmAudioGetLatencySamples(uintptr_t id) noexcept;
int32_t VmAudioSetupProcessing(uintptr_t id, const vst3::Steinberg_Vst_ProcessSetup* setup) noexcept;
int32_t VmAudioSetProcessing(uintptr_t id, uint8_t state) noexcept;
int32_t VmAudioProcess(uintptr_t id, vst3::Steinberg_Vst_ProcessData* data) noexcept;
uint32_t VmAudioGetTailSamples(uintptr_t id) noexcept;

// IEditController. The conversions give the value passed in for a missing
// component.
int32_t VmEditControllerSetComponentState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept;
int32_t VmEditControllerSetState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept;
int32_t VmEditControllerGetState(uintptr_t id, vst3::Steinberg_IBStream* stream) noexcept;
int32_t VmEditControllerGetParameterCount(uintptr_t id) noexcept;
int32_t VmEditControllerGetParameterInfo(uintptr_t id, int32_t index, vst3::Steinberg_Vst_ParameterInfo* info) noexcept;
int32_t VmEditControllerGetParamStringByValue(uintptr_t id, uint32_t paramID, double normalized,
                                              char16* string) noexcept;
int32_t VmEditControllerGetParamValueByString(uintptr_t id, uint32_t paramID, const char16* string,
                                              double* normalized) noexcept;
double VmEditControllerNormalizedParamToPlain(uintptr_t id, uint32_t paramID, double normalized) noexcept;
double VmEditControllerPlainParamToNormalized(uintptr_t id, uint32_t paramID, double plain) noexcept;
double VmEditControllerGetParamNormalized(uintptr_t id, uint32_t paramID) noexcept;
int32_t VmEditControllerSetParamNormalized(uintptr_t id, uint32_t paramID, double value) noexcept;
int32_t VmEditControllerSetComponentHandler(uintptr_t id, vst3::Steinberg_Vst_IComponentHandler* handler) noexcept;
// VmEditControllerCreateView(id, view, scalable): the handle of a new view
// state for the processor's editor, recorded with the interface layer's
// `view` object (a cbridge::PlugView); 1 is stored into *scalable when the
// editor follows content scaling. 0 when there is no component, no editor or
// the editor's initial size is not positive.
uintptr_t VmEditControllerCreateView(uintptr_t id, void* view, uint8_t* scalable) noexcept;

// IMidiMapping. VmHasMIDIControllerMapping: 1 when the processor maps MIDI
// controllers. VmGetMIDIControllerAssignment: 0 with the parameter stored,
// or 1 for no assignment.
int32_t VmHasMIDIControllerMapping(uintptr_t id) noexcept;
int32_t VmGetMIDIControllerAssignment(uintptr_t id, int32_t busIndex, int16_t channel, int16_t controller,
                                      uint32_t* paramID) noexcept;

// IUnitInfo. VmFactoryProgramListCount: 1 when the component has factory
// programs. VmFactoryProgramListInfo: 0 with the record filled, 1 without
// programs. VmFactoryProgramName: 0, or 1 for no programs, another list or
// an index out of range.
int32_t VmFactoryProgramListCount(uintptr_t id) noexcept;
int32_t VmFactoryProgramListInfo(uintptr_t id, vst3::Steinberg_Vst_ProgramListInfo* info) noexcept;
int32_t VmFactoryProgramName(uintptr_t id, int32_t listID, int32_t programIndex, char16* name) noexcept;

// Editor views. The first argument is the view handle given by
// VmEditControllerCreateView; a handle that is not (or no longer) registered
// is a caught fault. Status entries answer 0, 1 for a refusal (or a caught
// fault) and 2 for a bad host argument.
//
// VmPlugViewDestroy(handle): the view object's final release: removes an
// attached editor and deletes the handle.
void VmPlugViewDestroy(uintptr_t handle) noexcept;
// VmPlugViewSupportsPlatform: 0 when the editor supports the platform type,
// 1 otherwise or for a null type.
int32_t VmPlugViewSupportsPlatform(uintptr_t handle, const char* type) noexcept;
// VmPlugViewAttach: 2 for a null parent or type; 0 when the editor attached.
int32_t VmPlugViewAttach(uintptr_t handle, void* parent, const char* type) noexcept;
// VmPlugViewRemove: 0 when an attached editor was removed.
int32_t VmPlugViewRemove(uintptr_t handle) noexcept;
// VmPlugViewGetSize: the view rectangle; 2 for a null record.
int32_t VmPlugViewGetSize(uintptr_t handle, vst3::Steinberg_ViewRect* rect) noexcept;
// VmPlugViewResize: the host's new rectangle for the editor; 2 for a null or
// empty rectangle or one wider or taller than 32 bits, 1 (rectangle kept)
// when the editor refuses it.
int32_t VmPlugViewResize(uintptr_t handle, const vst3::Steinberg_ViewRect* rect) noexcept;
// VmPlugViewCanResize: 0 for a resizable editor.
int32_t VmPlugViewCanResize(uintptr_t handle) noexcept;
// VmPlugViewConstrainSize: the rectangle adjusted to the editor's nearest
// size; 1 (unchanged) without a resizable editor or a usable size.
int32_t VmPlugViewConstrainSize(uintptr_t handle, vst3::Steinberg_ViewRect* rect) noexcept;
// VmPlugViewTimerTick(handle): runs the tick function of a timer handle.
void VmPlugViewTimerTick(uintptr_t handle) noexcept;
// Input of an attached editor that takes input: 0 when handled (focus: when
// passed on), else 1.
int32_t VmPlugViewWheel(uintptr_t handle, float distance) noexcept;
int32_t VmPlugViewKey(uintptr_t handle, char16 key, int16_t keyCode, int16_t modifiers, uint8_t down) noexcept;
int32_t VmPlugViewFocus(uintptr_t handle, uint8_t state) noexcept;
// VmPlugViewScale: 2 for a factor that is not positive and finite; 0 when
// a scalable editor took it, else 1.
int32_t VmPlugViewScale(uintptr_t handle, float factor) noexcept;

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_ENTRIES_H_
