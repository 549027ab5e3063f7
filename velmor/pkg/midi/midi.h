// File: velmor/pkg/midi/midi.h
//
// MIDI-style events with a sample offset inside the current block, and the
// queues that carry them to and from a processor. An `EventQueue` keeps its
// events sorted by offset (equal offsets keep their order of arrival); an
// `EventBuffer` pairs the input queue that the host side fills with the output
// queue that the processor fills.
//
//   midi::EventBuffer events;
//   events.AddInputEvent(midi::NewNoteOn(0, 60, 100, 12));
//   events.OutputQueue().Add(midi::NewNoteOn(0, 64, 90, 3));
//
// Allocation: a new queue has room for 128 events and keeps its room when
// cleared, so adding within that room, clearing and copying out into a list
// with enough room allocate nothing (the audio thread fills and drains the
// queues). Adding beyond the room grows the queue once; the grown room stays.
// Events share their system-exclusive payload between copies; copying an event
// never allocates.
//
// Thread-safety: each queue has its own read-write lock (adding and clearing
// write, copying out reads), so a queue may be shared between threads. In a
// process context one thread uses both queues and the locks are never
// contended.
#ifndef VELMOR_PKG_MIDI_MIDI_H_
#define VELMOR_PKG_MIDI_MIDI_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace velmor::midi {

// EventType: the kind of an event.
enum class EventType : uint8_t {
  NoteOff = 0,
  NoteOn = 1,
  PolyPressure = 2,
  ControlChange = 3,
  ProgramChange = 4,
  ChannelPressure = 5,
  PitchBend = 6,
  SysEx = 7,
  Clock = 8,
  Start = 9,
  Stop = 10,
  Continue = 11,
  Reset = 12,
  ActiveSensing = 13,
};

// String(type): the type's name ("NoteOn", ...), or "EventType(%d)" for a
// value without one. Allocates.
std::string String(EventType type);

// Event: one event. A value: copies are independent except for the shared
// `SysEx` bytes.
struct Event {
  std::shared_ptr<const std::vector<uint8_t>> SysEx{};  // system-exclusive payload
  int32_t Offset = 0;    // sample offset within the current block or piece
  int16_t Bend = 0;      // pitch-bend value
  EventType Type = EventType::NoteOff;
  uint8_t Channel = 0;   // MIDI channel
  uint8_t Data1 = 0;     // note, controller or program number
  uint8_t Data2 = 0;     // velocity, pressure or controller value

  // Note(): `Data1` for NoteOff, NoteOn and PolyPressure, otherwise 0.
  uint8_t Note() const;
  // Velocity(): `Data2` for NoteOff and NoteOn, otherwise 0.
  uint8_t Velocity() const;
  // ShiftOffset(delta): a copy with `Offset` + delta (wrapping at the limits
  // of 32 bits).
  Event ShiftOffset(int32_t delta) const;
  // String(): for example "NoteOn{ch:1, note:60, vel:100, offset:12}",
  // "PitchBend{ch:0, val:-200, offset:0}", "SysEx{bytes:5, offset:0}",
  // "Clock{offset:3}". Allocates.
  std::string String() const;
};

// NewNoteOn(channel, note, velocity, offset): a NoteOn event with `Channel`,
// `Data1` = note, `Data2` = velocity and `Offset`; the other fields 0.
Event NewNoteOn(uint8_t channel, uint8_t note, uint8_t velocity, int32_t offset);

// EventQueue: events in non-decreasing `Offset` order.
class EventQueue {
 public:
  // The room of a new queue.
  static constexpr size_t kInitialCapacity = 128;

  // An empty queue with room for kInitialCapacity events.
  EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Add(event): inserts the event after every queued event whose `Offset` is
  // less than or equal to its own. No allocation while the room suffices.
  void Add(const Event& event);

  // AppendAllEvents(list): appends every queued event, in order, to `list` and
  // returns it. No allocation while `list` has the room.
  std::vector<Event>& AppendAllEvents(std::vector<Event>& list) const;

  // Clear(): empties the queue, releasing the events' payloads; the room stays.
  void Clear();

  // Capacity(): the number of events the queue holds without growing.
  size_t Capacity() const;

 private:
  friend class EventBuffer;

  // reserve(n): raises the room to at least n events, keeping the events.
  void reserve(size_t n);

  mutable std::shared_mutex mu_;
  std::vector<Event> events_;
};

// NewEventQueue(): an empty queue with room for 128 events.
std::unique_ptr<EventQueue> NewEventQueue();

// EventBuffer: the input and the output queue of a processor.
class EventBuffer {
 public:
  // Two new queues.
  EventBuffer() = default;
  EventBuffer(const EventBuffer&) = delete;
  EventBuffer& operator=(const EventBuffer&) = delete;

  // AddInputEvent(event): Add on the input queue.
  void AddInputEvent(const Event& event);
  // ClearInput(), ClearOutput(), ClearAll(): Clear on the input queue, the
  // output queue, or both (input first).
  void ClearInput();
  void ClearOutput();
  void ClearAll();
  // AppendOutputEvents(list): AppendAllEvents of the output queue.
  std::vector<Event>& AppendOutputEvents(std::vector<Event>& list) const;
  // ReserveOutputEvents(n): raises the output queue's room to at least n
  // events, keeping its events; nothing happens when the room is already large
  // enough (or n is not positive). Allocates when it grows: call it at set-up.
  void ReserveOutputEvents(int n);

  // InputQueue(), OutputQueue(): the queues themselves. A processor reads its
  // input with InputQueue().AppendAllEvents and produces output with
  // OutputQueue().Add.
  EventQueue& InputQueue() { return inputQueue_; }
  const EventQueue& InputQueue() const { return inputQueue_; }
  EventQueue& OutputQueue() { return outputQueue_; }
  const EventQueue& OutputQueue() const { return outputQueue_; }

 private:
  EventQueue inputQueue_;
  EventQueue outputQueue_;
};

// NewEventBuffer(): two new queues.
std::unique_ptr<EventBuffer> NewEventBuffer();

}  // namespace velmor::midi

#endif  // VELMOR_PKG_MIDI_MIDI_H_
