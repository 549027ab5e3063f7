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

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_ENTRIES_H_
