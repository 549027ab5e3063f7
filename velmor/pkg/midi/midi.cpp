/*
 * Builds and prints MIDI-style events and keeps them in queues sorted by offset. Add finds an
 * event's place by binary search, AppendAllEvents copies the events out, and the queue stays
 * filled until Clear. Each queue method takes the queue's lock itself, and EventBuffer merely
 * forwards to its two queues, so an operation on both is not atomic.
 */
#include "velmor/pkg/midi/midi.h"

#include <algorithm>
#include <mutex>

#include "base/format.h"

namespace velmor::midi {

std::string String(EventType type) {
  switch (type) {
    case EventType::NoteOff:
      return "NoteOff";
    case EventType::NoteOn:
      return "NoteOn";
    case EventType::PolyPressure:
      return "PolyPressure";
    case EventType::ControlChange:
      return "ControlChange";
    case EventType::ProgramChange:
      return "ProgramChange";
    case EventType::ChannelPressure:
      return "ChannelPressure";
    case EventType::PitchBend:
      return "PitchBend";
    case EventType::SysEx:
      return "SysEx";
    case EventType::Clock:
      return "Clock";
    case EventType::Start:
      return "Start";
    case EventType::Stop:
      return "Stop";
    case EventType::Continue:
      return "Continue";
    case EventType::Reset:
      return "Reset";
    case EventType::ActiveSensing:
      return "ActiveSensing";
  }
  // Reached for numbers outside the enumeration, such as 14, which gives "EventType(14)".
  return base::Format("EventType(%d)", static_cast<uint8_t>(type));
}

uint8_t Event::Note() const {
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
    case EventType::PolyPressure:
      return Data1;
    default:
      return 0;
  }
}

uint8_t Event::Velocity() const {
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
      return Data2;
    default:
      return 0;
  }
}

Event Event::ShiftOffset(int32_t delta) const {
  // The copy shares the SysEx payload with the original; only the offset is separate.
  Event shifted = *this;
  // Two's-complement wrap-around instead of signed overflow.
  shifted.Offset = static_cast<int32_t>(static_cast<uint32_t>(Offset) +
                                        static_cast<uint32_t>(delta));
  return shifted;
}

std::string Event::String() const {
  // The qualification is needed because the member String hides the free function of the same name
  // here.
  std::string text = midi::String(Type);
  text += '{';
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
      text += base::Format("ch:%d, note:%d, vel:%d, ", Channel, Data1, Data2);
      break;
    case EventType::PolyPressure:
      text += base::Format("ch:%d, note:%d, pressure:%d, ", Channel, Data1, Data2);
      break;
    case EventType::ControlChange:
      text += base::Format("ch:%d, ctrl:%d, val:%d, ", Channel, Data1, Data2);
      break;
    case EventType::ProgramChange:
      text += base::Format("ch:%d, prog:%d, ", Channel, Data1);
      break;
    case EventType::ChannelPressure:
      text += base::Format("ch:%d, pressure:%d, ", Channel, Data1);
      break;
    case EventType::PitchBend:
      text += base::Format("ch:%d, val:%d, ", Channel, Bend);
      break;
    case EventType::SysEx:
      // A SysEx event without a payload prints as 0 bytes, so the pointer is not followed when
      // null.
      text += base::Format("bytes:%d, ", SysEx == nullptr ? size_t{0} : SysEx->size());
      break;
    default:
      break;
  }
  // Each fragment above ends in a comma and a space, so the offset can follow directly, also for
  // types that print no data.
  text += base::Format("offset:%d}", Offset);
  return text;
}

Event NewNoteOn(uint8_t channel, uint8_t note, uint8_t velocity, int32_t offset) {
  Event event;
  event.Type = EventType::NoteOn;
  event.Channel = channel;
  event.Data1 = note;
  event.Data2 = velocity;
  event.Offset = offset;
  return event;
}

EventQueue::EventQueue() { events_.reserve(kInitialCapacity); }

void EventQueue::Add(const Event& event) {
  std::unique_lock lock(mu_);
  // Finds the first event with a strictly larger offset, which keeps equal offsets in order of
  // arrival. With 0, 5, 5, 9 queued, a new 5 goes to index 3, in front of the 9.
  auto at = std::upper_bound(
      events_.begin(), events_.end(), event.Offset,
      [](int32_t offset, const Event& queued) { return offset < queued.Offset; });
  events_.insert(at, event);
}

std::vector<Event>& EventQueue::AppendAllEvents(std::vector<Event>& list) const {
  std::shared_lock lock(mu_);
  // Events already in the list stay in front and are not merged by offset, so a reused list has to
  // be emptied by the caller.
  list.insert(list.end(), events_.begin(), events_.end());
  return list;
}

void EventQueue::Clear() {
  std::unique_lock lock(mu_);
  events_.clear();
}

size_t EventQueue::Capacity() const {
  std::shared_lock lock(mu_);
  return events_.capacity();
}

void EventQueue::reserve(size_t n) {
  std::unique_lock lock(mu_);
  if (n > events_.capacity()) events_.reserve(n);
}

std::unique_ptr<EventQueue> NewEventQueue() { return std::make_unique<EventQueue>(); }

void EventBuffer::AddInputEvent(const Event& event) { inputQueue_.Add(event); }

void EventBuffer::ClearInput() { inputQueue_.Clear(); }

void EventBuffer::ClearOutput() { outputQueue_.Clear(); }

void EventBuffer::ClearAll() {
  // The two locks are taken one after the other, so another thread can add an input event before
  // the output is cleared.
  inputQueue_.Clear();
  outputQueue_.Clear();
}

std::vector<Event>& EventBuffer::AppendOutputEvents(std::vector<Event>& list) const {
  return outputQueue_.AppendAllEvents(list);
}

void EventBuffer::ReserveOutputEvents(int n) {
  // Without this check a negative n would turn into a huge size_t and the reservation would throw.
  if (n <= 0) return;
  outputQueue_.reserve(static_cast<size_t>(n));
}

std::unique_ptr<EventBuffer> NewEventBuffer() { return std::make_unique<EventBuffer>(); }

}  // namespace velmor::midi
