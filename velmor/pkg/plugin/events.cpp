// Note events in and out of the process call: the host's note-on and
// note-off events become MIDI events for the processor, each processed piece
// of a block sees exactly its own events, and the processor's note events go
// back to the host's output list. Every other kind of event is ignored in
// both directions.
//
// Audio thread only. The host's events are read into the component's
// `cEvent` cell; `blockEvents` and `outputEvents` keep their storage from
// block to block, so nothing is allocated unless a block holds more events
// than any earlier one.
#include <cmath>
#include <cstdint>

#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/component.h"

namespace velmor::plugin {

uint8_t velocityToMIDI(float velocity) {
  const double rounded = std::round(static_cast<double>(velocity) * 127.0);
  if (!(rounded > 0)) return 0;  // also NaN
  if (rounded > 127) return 127;
  return static_cast<uint8_t>(rounded);
}

std::optional<midi::Event> convertEvent(const vst3::Steinberg_Vst_Event& event) {
  midi::Event converted;
  converted.Offset = event.sampleOffset;
  switch (event.type) {
    case vst3::kNoteOnEvent:
      converted.Type = midi::EventType::NoteOn;
      converted.Channel = static_cast<uint8_t>(event.noteOn.channel);
      converted.Data1 = static_cast<uint8_t>(event.noteOn.pitch);
      converted.Data2 = velocityToMIDI(event.noteOn.velocity);
      return converted;
    case vst3::kNoteOffEvent:
      converted.Type = midi::EventType::NoteOff;
      converted.Channel = static_cast<uint8_t>(event.noteOff.channel);
      converted.Data1 = static_cast<uint8_t>(event.noteOff.pitch);
      converted.Data2 = velocityToMIDI(event.noteOff.velocity);
      return converted;
    default:
      return std::nullopt;
  }
}

void componentImpl::collectInputEvents(vst3::Steinberg_Vst_IEventList* list) {
  blockEvents.clear();
  if (list == nullptr) return;
  const int32_t count = cbridge::getEventCount(list);
  for (int32_t i = 0; i < count; ++i) {
    if (cbridge::getEvent(list, i, &cEvent) != vst3::kResultOk) continue;
    if (std::optional<midi::Event> event = convertEvent(cEvent)) blockEvents.push_back(*event);
  }
}

void componentImpl::publishInputEvents(process::Context& ctx, int64_t start, int64_t end) {
  ctx.ClearInputEvents();
  for (const midi::Event& event : blockEvents) {
    if (event.Offset < start || event.Offset >= end) continue;
    // start lies in [0, numSamples], so the shift fits 32 bits.
    ctx.AddInputEvent(event.ShiftOffset(static_cast<int32_t>(-start)));
  }
}

void componentImpl::sendOutputNotes(process::Context& ctx, vst3::Steinberg_Vst_IEventList* list, int64_t start) {
  if (list == nullptr || !noteOutputBus || !noteOutputBus->Active()) return;
  outputEvents.clear();
  ctx.AppendOutputEvents(outputEvents);
  const int64_t length = ctx.NumSamples();
  for (const midi::Event& event : outputEvents) {
    if (event.Offset < 0 || event.Offset >= length) continue;
    if (event.Note() > 127 || event.Velocity() > 127 || event.Channel > 15) continue;
    if (event.Type != midi::EventType::NoteOn && event.Type != midi::EventType::NoteOff) continue;
    cbridge::addOutputNote(list, static_cast<int32_t>(start + event.Offset), event.Channel, event.Note(),
                           event.Velocity(), event.Type == midi::EventType::NoteOn);
  }
  outputEvents.clear();  // releases the copies' payloads, keeps the room
  ctx.ClearOutputEvents();
}

}  // namespace velmor::plugin
