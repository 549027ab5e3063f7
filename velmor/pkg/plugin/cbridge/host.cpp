// Calls into the host's interfaces, each guarded against a null interface
// pointer, a null table and a null slot.
#include <cstring>

#include "velmor/pkg/plugin/cbridge/cbridge.h"

namespace velmor::plugin::cbridge {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)

namespace {

// vtbl(iface): the table of a host interface, or null.
template <class Vtbl>
const Vtbl* vtbl(void* iface) {
  if (iface == nullptr) return nullptr;
  // The objects follow the COM layout: the table pointer is the first thing in the object, so
  // reading one pointer at `iface` gives the table. That pointer may itself be null, which is why
  // the callers test the result again before they touch a slot.
  return *static_cast<const Vtbl* const*>(iface);
}

}  // namespace

void funknown_addRef(void* iface) noexcept {
  const auto* t = vtbl<Steinberg_FUnknownVtbl>(iface);
  if (t != nullptr && t->addRef != nullptr) t->addRef(iface);
}

void funknown_release(void* iface) noexcept {
  const auto* t = vtbl<Steinberg_FUnknownVtbl>(iface);
  if (t != nullptr && t->release != nullptr) t->release(iface);
}

void componentHandler_latencyChanged(Steinberg_Vst_IComponentHandler* handler) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IComponentHandlerVtbl>(handler);
  if (t != nullptr && t->restartComponent != nullptr) t->restartComponent(handler, kLatencyChanged);
}

// Reaches `setDirty` in two steps, because the slot belongs to IComponentHandler2 and not to the
// handler passed in: query for the second interface, call it, then give back the reference the
// query took.
tresult componentHandler_setDirty(Steinberg_Vst_IComponentHandler* handler) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IComponentHandlerVtbl>(handler);
  if (t == nullptr || t->queryInterface == nullptr) return kNotImplemented;
  void* second = nullptr;
  const auto* iid = reinterpret_cast<const char*>(Steinberg_Vst_IComponentHandler2_iid.data());
  // An OK answer with a null pointer counts as a refusal too, so `second` is known to be usable
  // below.
  if (t->queryInterface(handler, iid, &second) != kResultOk || second == nullptr) return kNotImplemented;
  tresult answer = kNotImplemented;
  const auto* t2 = vtbl<Steinberg_Vst_IComponentHandler2Vtbl>(second);
  if (t2 != nullptr && t2->setDirty != nullptr) answer = t2->setDirty(second, 1);
  // The successful query added a reference, so it is released even when the `setDirty` slot is
  // missing. The answer is kept in a local, since `second` may be gone after this line.
  funknown_release(second);
  return answer;
}

int32_t getParameterChangeCount(Steinberg_Vst_IParameterChanges* changes) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IParameterChangesVtbl>(changes);
  // The zero fallback lets a caller's loop over the changes simply not run.
  if (t == nullptr || t->getParameterCount == nullptr) return 0;
  return t->getParameterCount(changes);
}

Steinberg_Vst_IParamValueQueue* getParameterData(Steinberg_Vst_IParameterChanges* changes, int32_t index) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IParameterChangesVtbl>(changes);
  if (t == nullptr || t->getParameterData == nullptr) return nullptr;
  return t->getParameterData(changes, index);
}

uint32_t getParameterId(Steinberg_Vst_IParamValueQueue* queue) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IParamValueQueueVtbl>(queue);
  // Zero is also what a queue may answer for a parameter whose ID is 0, so the result alone cannot
  // tell a failed call from that ID.
  if (t == nullptr || t->getParameterId == nullptr) return 0;
  return t->getParameterId(queue);
}

int32_t getPointCount(Steinberg_Vst_IParamValueQueue* queue) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IParamValueQueueVtbl>(queue);
  if (t == nullptr || t->getPointCount == nullptr) return 0;
  return t->getPointCount(queue);
}

tresult getPoint(Steinberg_Vst_IParamValueQueue* queue, int32_t index, int32_t* sampleOffset, double* value) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IParamValueQueueVtbl>(queue);
  if (t == nullptr || t->getPoint == nullptr || sampleOffset == nullptr || value == nullptr) return kResultFalse;
  // The host writes into locals, because it may store something and still report failure. The
  // caller's variables change only on kResultOk.
  int32_t offset = 0;
  double v = 0;
  const tresult answer = t->getPoint(queue, index, &offset, &v);
  if (answer == kResultOk) {
    *sampleOffset = offset;
    *value = v;
  }
  return answer;
}

int32_t getEventCount(Steinberg_Vst_IEventList* list) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IEventListVtbl>(list);
  if (t == nullptr || t->getEventCount == nullptr) return 0;
  return t->getEventCount(list);
}

tresult getEvent(Steinberg_Vst_IEventList* list, int32_t index, Steinberg_Vst_Event* event) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IEventListVtbl>(list);
  // Unlike `getPoint`, the caller's event goes straight to the host, so after a failure its
  // contents are whatever the host left there.
  if (t == nullptr || t->getEvent == nullptr || event == nullptr) return kResultFalse;
  return t->getEvent(list, index, event);
}

// Builds one note event on the stack and passes the list a pointer to it. The record lives only
// until this call returns, and the list's answer is dropped, so the caller does not learn of a
// note the list refused.
void addOutputNote(Steinberg_Vst_IEventList* list, int32_t sampleOffset, uint8_t channel, uint8_t note,
                   uint8_t velocity, bool noteOn) noexcept {
  const auto* t = vtbl<Steinberg_Vst_IEventListVtbl>(list);
  if (t == nullptr || t->addEvent == nullptr) return;
  Steinberg_Vst_Event event;
  std::memset(&event, 0, sizeof event);  // the whole union, not only its first member
  event.busIndex = 0;
  event.sampleOffset = sampleOffset;
  event.ppqPosition = 0.0;
  event.flags = 0;
  // Maps a 7-bit velocity to the 0 to 1 range: 0 gives 0.0, 64 gives about 0.504 and 127 gives
  // 1.0.
  const float scaled = static_cast<float>(velocity) / 127.0f;
  if (noteOn) {
    event.type = kNoteOnEvent;
    event.noteOn.channel = static_cast<int16_t>(uint16_t{channel});
    event.noteOn.pitch = static_cast<int16_t>(uint16_t{note});
    event.noteOn.tuning = 0.0f;
    event.noteOn.velocity = scaled;
    event.noteOn.length = 0;
    // In VST 3 a note ID of -1 means that none is available, which leaves channel and pitch to
    // identify the note.
    event.noteOn.noteId = -1;
  } else {
    event.type = kNoteOffEvent;
    event.noteOff.channel = static_cast<int16_t>(uint16_t{channel});
    event.noteOff.pitch = static_cast<int16_t>(uint16_t{note});
    event.noteOff.velocity = scaled;
    event.noteOff.noteId = -1;
    event.noteOff.tuning = 0.0f;
  }
  (void)t->addEvent(list, &event);
}

}  // namespace velmor::plugin::cbridge
