/*
 * Checks the event type, its printed form and the ordered queues built on it. Single events are
 * tested first: which fields count for each type, how they print and how an offset is shifted. The
 * queue tests then add events in mixed order and read them back through a copying snapshot,
 * expecting ascending offsets with ties in arrival order. The buffer tests repeat this through a
 * pair of queues, one for input and one for output, that must not affect each other. The last test
 * reads snapshots on a second thread while the first adds and clears.
 */
#include "velmor/pkg/midi/midi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velmor::midi {
namespace {

// Checks no ranges, so a test can build an event of an unnamed type such as 42. Bend and SysEx are
// left for the caller to set afterwards.
Event make(EventType type, uint8_t channel, uint8_t data1, uint8_t data2, int32_t offset) {
  Event e;
  e.Type = type;
  e.Channel = channel;
  e.Data1 = data1;
  e.Data2 = data2;
  e.Offset = offset;
  return e;
}

// Returns a copy, so a test can index the result while it goes on changing the queue.
std::vector<Event> all(const EventQueue& q) {
  std::vector<Event> list;
  q.AppendAllEvents(list);
  return list;
}

TEST(EventTypeTest, NamesAndUnknownValues) {
  // Each name's position is the enum's numeric value, so reordering the enumerators breaks this
  // test.
  const char* names[] = {"NoteOff", "NoteOn", "PolyPressure", "ControlChange",
                         "ProgramChange", "ChannelPressure", "PitchBend", "SysEx",
                         "Clock", "Start", "Stop", "Continue", "Reset", "ActiveSensing"};
  for (int v = 0; v < 14; ++v) {
    EXPECT_EQ(String(static_cast<EventType>(v)), names[v]) << v;
  }
  EXPECT_EQ(String(static_cast<EventType>(14)), "EventType(14)");
  EXPECT_EQ(String(static_cast<EventType>(20)), "EventType(20)");
  EXPECT_EQ(String(static_cast<EventType>(255)), "EventType(255)");
  static_assert(sizeof(EventType) == 1);
}

TEST(EventTest, NewNoteOn) {
  Event e = NewNoteOn(1, 60, 100, 12);
  EXPECT_EQ(e.Type, EventType::NoteOn);
  EXPECT_EQ(e.Channel, 1);
  EXPECT_EQ(e.Data1, 60);
  EXPECT_EQ(e.Data2, 100);
  EXPECT_EQ(e.Offset, 12);
  EXPECT_EQ(e.Bend, 0);
  EXPECT_EQ(e.SysEx, nullptr);
}

TEST(EventTest, NoteAndVelocityByType) {
  struct Case {
    EventType type;
    uint8_t note;
    uint8_t velocity;
  };
  // Every event carries data 1 = 61 and data 2 = 99.
  const Case cases[] = {
      {EventType::NoteOff, 61, 99},      {EventType::NoteOn, 61, 99},
      {EventType::PolyPressure, 61, 0},  {EventType::ControlChange, 0, 0},
      {EventType::ProgramChange, 0, 0},  {EventType::ChannelPressure, 0, 0},
      {EventType::PitchBend, 0, 0},      {EventType::SysEx, 0, 0},
      {EventType::Clock, 0, 0},          {static_cast<EventType>(42), 0, 0},
  };
  for (const Case& c : cases) {
    Event e = make(c.type, 3, 61, 99, 0);
    EXPECT_EQ(e.Note(), c.note) << String(c.type);
    EXPECT_EQ(e.Velocity(), c.velocity) << String(c.type);
  }
}

TEST(EventTest, StringPerType) {
  Event bend = make(EventType::PitchBend, 2, 0, 0, 7);
  // -8192 is the lowest value of a 14-bit pitch bend centred on 0, so the sign must survive
  // printing.
  bend.Bend = -8192;
  Event sysex = make(EventType::SysEx, 0, 0, 0, 9);
  sysex.SysEx = std::make_shared<const std::vector<uint8_t>>(
      std::vector<uint8_t>{0xF0, 0x7E, 0x00, 0x09, 0xF7});
  struct Case {
    Event event;
    const char* text;
  };
  // Unused data bytes are set to non-zero values on purpose: the 77 of ProgramChange and
  // ChannelPressure, and the 1, 2, 3 of Clock, must not show up in the text. A SysEx event with a
  // null payload prints as 0 bytes.
  const Case cases[] = {
      {NewNoteOn(1, 60, 100, 12), "NoteOn{ch:1, note:60, vel:100, offset:12}"},
      {make(EventType::NoteOff, 15, 127, 0, 0), "NoteOff{ch:15, note:127, vel:0, offset:0}"},
      {make(EventType::PolyPressure, 4, 64, 33, 1),
       "PolyPressure{ch:4, note:64, pressure:33, offset:1}"},
      {make(EventType::ControlChange, 0, 7, 127, 2),
       "ControlChange{ch:0, ctrl:7, val:127, offset:2}"},
      {make(EventType::ProgramChange, 9, 5, 77, 3), "ProgramChange{ch:9, prog:5, offset:3}"},
      {make(EventType::ChannelPressure, 8, 90, 77, 4),
       "ChannelPressure{ch:8, pressure:90, offset:4}"},
      {bend, "PitchBend{ch:2, val:-8192, offset:7}"},
      {sysex, "SysEx{bytes:5, offset:9}"},
      {make(EventType::SysEx, 0, 0, 0, 0), "SysEx{bytes:0, offset:0}"},
      {make(EventType::Clock, 1, 2, 3, 3), "Clock{offset:3}"},
      {make(EventType::ActiveSensing, 0, 0, 0, -5), "ActiveSensing{offset:-5}"},
      {make(static_cast<EventType>(20), 1, 2, 3, 0), "EventType(20){offset:0}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.event.String(), c.text);
}

TEST(EventTest, ShiftOffsetCopiesAndSharesPayload) {
  Event e = make(EventType::SysEx, 0, 0, 0, 10);
  e.SysEx = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  // 10 - 25 gives -15: a negative result is kept, not clamped to 0.
  Event s = e.ShiftOffset(-25);
  EXPECT_EQ(s.Offset, -15);
  EXPECT_EQ(e.Offset, 10);
  EXPECT_EQ(s.SysEx.get(), e.SysEx.get());
  EXPECT_EQ(s.Type, EventType::SysEx);

  // Offsets at the 32-bit limits wrap instead of overflowing.
  Event top = make(EventType::NoteOn, 0, 0, 0, 2147483647);
  // The minimum is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
  // literal.
  EXPECT_EQ(top.ShiftOffset(1).Offset, -2147483647 - 1);
}

TEST(EventQueueTest, EqualOffsetsKeepArrivalOrder) {
  EventQueue q;
  q.Add(NewNoteOn(0, 1, 1, 10));
  q.Add(NewNoteOn(0, 2, 1, 5));
  q.Add(NewNoteOn(0, 3, 1, 10));
  q.Add(NewNoteOn(0, 4, 1, 0));
  std::vector<Event> got = all(q);
  // ASSERT rather than EXPECT, since the loop below indexes four-element arrays by the size of the
  // result.
  ASSERT_EQ(got.size(), 4u);
  const int32_t offsets[] = {0, 5, 10, 10};
  const uint8_t notes[] = {4, 2, 1, 3};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Offset, offsets[i]) << i;
    EXPECT_EQ(got[i].Data1, notes[i]) << i;
  }
}

TEST(EventQueueTest, OrderAgainstStableSortOracle) {
  // A pseudo-random sequence with many repeats, beyond the initial room.
  std::vector<Event> added;
  EventQueue q;
  uint32_t state = 12345;
  for (int i = 0; i < 300; ++i) {
    state = state * 1664525u + 1013904223u;
    // The top four bits of the state give 0 to 15, so offsets run from -4 to 11. With 300 events
    // on 16 offsets, at least one offset is shared by 19 or more.
    Event e = make(EventType::NoteOn, 0, static_cast<uint8_t>(i & 0x7F), 1,
                   static_cast<int32_t>(state >> 28) - 4);
    // Data1 cannot identify an event here, as it repeats after 128: events 0 and 128 both carry 0.
    e.Bend = static_cast<int16_t>(i);  // arrival number
    added.push_back(e);
    q.Add(e);
  }
  // Oracle: for each offset in ascending order, the events of that offset in
  // arrival order.
  std::vector<Event> want;
  // The bounds must cover the whole range generated above, or the oracle would miss events and the
  // sizes would differ.
  for (int32_t off = -4; off <= 11; ++off) {
    for (const Event& e : added) {
      if (e.Offset == off) want.push_back(e);
    }
  }
  std::vector<Event> got = all(q);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Offset, want[i].Offset) << i;
    EXPECT_EQ(got[i].Bend, want[i].Bend) << i;
  }
}

TEST(EventQueueTest, AppendAllEventsExtendsTheList) {
  EventQueue q;
  q.Add(NewNoteOn(0, 1, 1, 3));
  // The existing entry has the larger offset, 99 against 3, so the checks show that new events go
  // behind it and the list is not sorted as a whole.
  std::vector<Event> list{NewNoteOn(5, 5, 5, 99)};
  std::vector<Event>& same = q.AppendAllEvents(list);
  EXPECT_EQ(&same, &list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Offset, 99);
  EXPECT_EQ(list[1].Offset, 3);
  // Copying out leaves the queue as it was.
  EXPECT_EQ(all(q).size(), 1u);
}

TEST(EventQueueTest, ClearKeepsRoomAndReleasesPayloads) {
  auto q = NewEventQueue();
  EXPECT_EQ(q->Capacity(), 128u);
  auto payload = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0xF0, 0xF7});
  std::weak_ptr<const std::vector<uint8_t>> watch = payload;
  Event e = make(EventType::SysEx, 0, 0, 0, 0);
  e.SysEx = std::move(payload);
  q->Add(e);
  // With the local pointer moved from and this one reset, only the queue's copy keeps the payload
  // alive, so the weak pointer tells exactly when the queue lets go.
  e.SysEx.reset();
  EXPECT_FALSE(watch.expired());
  // With the SysEx event this makes 201 events, past the 128 of the start, so the queue has to
  // grow while it holds the payload.
  for (int i = 0; i < 200; ++i) q->Add(NewNoteOn(0, 0, 0, i));
  size_t grown = q->Capacity();
  EXPECT_GE(grown, 201u);
  q->Clear();
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(all(*q).empty());
  EXPECT_EQ(q->Capacity(), grown);
}

TEST(EventBufferTest, ForwardsToItsQueues) {
  auto b = NewEventBuffer();
  EXPECT_EQ(b->InputQueue().Capacity(), 128u);
  EXPECT_EQ(b->OutputQueue().Capacity(), 128u);
  b->AddInputEvent(NewNoteOn(0, 1, 1, 4));
  b->AddInputEvent(NewNoteOn(0, 2, 1, 2));
  b->OutputQueue().Add(NewNoteOn(0, 3, 1, 1));

  std::vector<Event> in = all(b->InputQueue());
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0].Data1, 2);
  EXPECT_EQ(in[1].Data1, 1);
  std::vector<Event> out;
  b->AppendOutputEvents(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Data1, 3);

  b->ClearInput();
  EXPECT_TRUE(all(b->InputQueue()).empty());
  EXPECT_EQ(all(b->OutputQueue()).size(), 1u);
  // Refills the input so that the next check can tell clearing the output from clearing both.
  b->AddInputEvent(NewNoteOn(0, 1, 1, 4));
  b->ClearOutput();
  EXPECT_TRUE(all(b->OutputQueue()).empty());
  EXPECT_EQ(all(b->InputQueue()).size(), 1u);
  b->OutputQueue().Add(NewNoteOn(0, 3, 1, 1));
  b->ClearAll();
  EXPECT_TRUE(all(b->InputQueue()).empty());
  EXPECT_TRUE(all(b->OutputQueue()).empty());
}

TEST(EventBufferTest, ReserveOutputEventsOnlyGrows) {
  EventBuffer b;
  b.OutputQueue().Add(NewNoteOn(0, 9, 9, 9));
  // 64 is below the 128 already there, so the capacity must not shrink; zero and negative requests
  // likewise change nothing.
  b.ReserveOutputEvents(64);
  EXPECT_EQ(b.OutputQueue().Capacity(), 128u);
  b.ReserveOutputEvents(0);
  b.ReserveOutputEvents(-1);
  EXPECT_EQ(b.OutputQueue().Capacity(), 128u);
  b.ReserveOutputEvents(1000);
  EXPECT_GE(b.OutputQueue().Capacity(), 1000u);
  EXPECT_EQ(b.InputQueue().Capacity(), 128u);
  std::vector<Event> out;
  b.AppendOutputEvents(out);
  ASSERT_EQ(out.size(), 1u);  // events kept
  EXPECT_EQ(out[0].Data1, 9);
}

TEST(EventQueueConcurrentTest, ReadersSeeSortedSnapshotsWhileWriterAdds) {
  EventQueue q;
  std::atomic<bool> done{false};
  std::atomic<int> badSnapshots{0};
  std::thread reader([&] {
    std::vector<Event> list;
    // A round holds at most 50 events, so the reader's list never reallocates between snapshots.
    list.reserve(1024);
    while (!done.load()) {
      list.clear();
      q.AppendAllEvents(list);
      // Starts at 1 to compare neighbours; an empty or single-event snapshot, possible around a
      // Clear, passes.
      for (size_t i = 1; i < list.size(); ++i) {
        if (list[i - 1].Offset > list[i].Offset) badSnapshots.fetch_add(1);
      }
    }
  });
  for (int round = 0; round < 20; ++round) {
    // Steps the offset by 3 modulo 17 (0, 3, 6, 9, 12, 15, 1, ...), so events arrive out of order
    // and offsets repeat, and many adds must land before events already queued.
    for (int i = 0; i < 50; ++i) q.Add(NewNoteOn(0, 0, 0, (i * 37) % 17));
    q.Clear();
  }
  // Must come before the join, because the reader loops until it sees this flag.
  done.store(true);
  reader.join();
  EXPECT_EQ(badSnapshots.load(), 0);
}

}  // namespace
}  // namespace velmor::midi
