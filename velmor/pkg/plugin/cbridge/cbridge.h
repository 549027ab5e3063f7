// File: velmor/pkg/plugin/cbridge/cbridge.h
//
// The interface layer: the objects that hosts hold, laid out as the VST 3
// binary interface requires (a table pointer first), and the functions of
// their tables. Table functions do almost nothing themselves: they check
// pointer arguments, give fixed answers and forward to the bridge entries
// (velmor/pkg/plugin/entries.h). Every table function is noexcept; no
// exception ever reaches the host.
//
// Also here: the module entry points' inner functions, the reference
// helpers for host interfaces, the calls the bridge makes to the host's
// component handler, null-safe accessors of the host's process-data lists
// (and the output note writer), and the editor's view and timer objects with
// the calls they make to the host's frame and run loop.
//
// Reference counts are atomic; the thread that releases the last reference
// frees the object.
#ifndef VELMOR_PKG_PLUGIN_CBRIDGE_CBRIDGE_H_
#define VELMOR_PKG_PLUGIN_CBRIDGE_CBRIDGE_H_

#include <atomic>
#include <cstdint>

#include "velmor/pkg/vst3/vst3.h"

namespace velmor::plugin::cbridge {

// ---------------------------------------------------------------------------
// Module and factory

// velmorModuleEntry(), velmorModuleExit(): set or clear the module flag;
// both answer 1.
int32_t velmorModuleEntry() noexcept;
int32_t velmorModuleExit() noexcept;
// moduleInitialized(): the module flag (1 between entry and exit).
int32_t moduleInitialized() noexcept;

// PluginFactory: the one factory object.
struct PluginFactory {
  const vst3::Steinberg_IPluginFactoryVtbl* vtbl;
  std::atomic<int32_t> refCount;
};

// velmorGetPluginFactory(): one counted reference to the factory object,
// made on the first call and after the previous one's last release; null
// when allocation fails. Creation and the last release are serialised by
// one lock, so no caller ever gets an object being freed.
vst3::Steinberg_IPluginFactory* velmorGetPluginFactory() noexcept;

// ---------------------------------------------------------------------------
// The component interface object: one per instance, carrying IComponent
// (with IPluginBase and FUnknown), IAudioProcessor, IEditController,
// IMidiMapping and IUnitInfo with one reference count.

struct Component;

struct AudioProcessorInterface {
  const vst3::Steinberg_Vst_IAudioProcessorVtbl* lpVtbl;
  Component* component;
};

struct EditControllerInterface {
  const vst3::Steinberg_Vst_IEditControllerVtbl* lpVtbl;
  Component* component;
};

struct MIDIMappingInterface {
  const vst3::Steinberg_Vst_IMidiMappingVtbl* lpVtbl;
  Component* component;
};

struct ProgramInfoInterface {
  const vst3::Steinberg_Vst_IUnitInfoVtbl* lpVtbl;
  Component* owner;        // counts this sub-object's references
  uintptr_t componentID;
};

struct Component {
  const vst3::Steinberg_Vst_IComponentVtbl* lpVtbl;
  AudioProcessorInterface audioProcessor;
  EditControllerInterface editController;
  MIDIMappingInterface midiMapping;
  ProgramInfoInterface programs;
  std::atomic<int32_t> refCount;
  uintptr_t vmComponent;
};

// createComponent(id): a new interface object for the component identifier
// with one reference, or null when allocation fails.
Component* createComponent(uintptr_t id) noexcept;

// ---------------------------------------------------------------------------
// Host interfaces

// funknown_addRef(iface), funknown_release(iface): addRef / release of a host
// interface; nothing when the pointer, its table or the slot is null.
void funknown_addRef(void* iface) noexcept;
void funknown_release(void* iface) noexcept;

// componentHandler_latencyChanged(handler): restartComponent(kLatencyChanged)
// when the slot exists; the answer is ignored.
void componentHandler_latencyChanged(vst3::Steinberg_Vst_IComponentHandler* handler) noexcept;
// componentHandler_setDirty(handler): setDirty(true) through
// IComponentHandler2; kNotImplemented when the handler does not offer it.
vst3::tresult componentHandler_setDirty(vst3::Steinberg_Vst_IComponentHandler* handler) noexcept;

// Accessors of the host's process-data lists; each guards against a null
// interface, table or slot (answering 0, null or 1).
int32_t getParameterChangeCount(vst3::Steinberg_Vst_IParameterChanges* changes) noexcept;
vst3::Steinberg_Vst_IParamValueQueue* getParameterData(vst3::Steinberg_Vst_IParameterChanges* changes, int32_t index) noexcept;
uint32_t getParameterId(vst3::Steinberg_Vst_IParamValueQueue* queue) noexcept;
int32_t getPointCount(vst3::Steinberg_Vst_IParamValueQueue* queue) noexcept;
// getPoint: the value is copied out only when the host answers 0.
vst3::tresult getPoint(vst3::Steinberg_Vst_IParamValueQueue* queue, int32_t index, int32_t* sampleOffset, double* value) noexcept;
int32_t getEventCount(vst3::Steinberg_Vst_IEventList* list) noexcept;
vst3::tresult getEvent(vst3::Steinberg_Vst_IEventList* list, int32_t index, vst3::Steinberg_Vst_Event* event) noexcept;
inline uint16_t getEventType(const vst3::Steinberg_Vst_Event* event) noexcept { return event->type; }
inline vst3::Steinberg_Vst_NoteOnEvent* getNoteOnEvent(vst3::Steinberg_Vst_Event* event) noexcept { return &event->noteOn; }
inline vst3::Steinberg_Vst_NoteOffEvent* getNoteOffEvent(vst3::Steinberg_Vst_Event* event) noexcept { return &event->noteOff; }

// addOutputNote(list, sampleOffset, channel, note, velocity, noteOn): one
// note event for event bus 0 of the host's list: note on (type 0, length 0)
// or note off (type 1), note identifier -1, tuning 0, velocity / 127 in
// single precision. Nothing without a table or an addEvent slot; the host's
// answer is not looked at.
void addOutputNote(vst3::Steinberg_Vst_IEventList* list, int32_t sampleOffset, uint8_t channel, uint8_t note,
                   uint8_t velocity, bool noteOn) noexcept;

// ---------------------------------------------------------------------------
// Editor views: the IPlugView object (with IPlugViewContentScaleSupport) of
// one editor, and the ITimerHandler objects of its run-loop timers. Both are
// used on the host's user-interface thread only; their counts are atomic.

struct PlugView;

// ViewScale: the view's IPlugViewContentScaleSupport sub-object; its
// queryInterface, addRef and release act on the view.
struct ViewScale {
  const vst3::Steinberg_IPlugViewContentScaleSupportVtbl* lpVtbl;
  PlugView* view;
};

struct PlugView {
  const vst3::Steinberg_IPlugViewVtbl* iface;
  ViewScale scale;
  std::atomic<uint32_t> references;
  uintptr_t vmView;                          // handle of the logic side's view state
  vst3::Steinberg_Vst_IEditController* owner;  // one reference held
  vst3::Steinberg_IPlugFrame* frame;           // one reference held, or null
  uint8_t scalable;                            // 1: the editor follows content scaling
};

struct PlugViewTimer {
  const vst3::Steinberg_Linux_ITimerHandlerVtbl* iface;
  vst3::Steinberg_Linux_IRunLoop* loop;  // one reference held while running
  std::atomic<uint32_t> references;
  uintptr_t id;                          // handle of the tick function; 0 once stopped
};

// createPlugView(controller, componentID): a view for the component's
// editor with one reference, holding one reference on `controller` (the
// component's IEditController interface); null when the component gives no
// editor or allocation fails.
vst3::Steinberg_IPlugView* createPlugView(void* controller, uintptr_t componentID) noexcept;

// requestPlugViewResize(view, rect): the frame's resizeView with the view
// and the rectangle, holding a reference on the frame and on the view for
// the call (the view may be destroyed when the call returns); 1 without a
// frame, else the frame's answer.
vst3::tresult requestPlugViewResize(PlugView* view, vst3::Steinberg_ViewRect* rect) noexcept;

// startPlugViewTimer(view, handle, milliseconds): a timer registered with
// the run loop that the view's frame offers, ticking `handle`; null without
// a frame, a run loop or when the run loop refuses.
PlugViewTimer* startPlugViewTimer(PlugView* view, uintptr_t handle, uint64_t milliseconds) noexcept;

// stopPlugViewTimer(timer): clears the timer's handle, unregisters it,
// releases the run loop and drops the bridge's reference (a tick in
// progress keeps the timer until it returns).
void stopPlugViewTimer(PlugViewTimer* timer) noexcept;

}  // namespace velmor::plugin::cbridge

#endif  // VELMOR_PKG_PLUGIN_CBRIDGE_CBRIDGE_H_
