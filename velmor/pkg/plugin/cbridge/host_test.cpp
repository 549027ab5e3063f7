/*
 * Checks the host accessors against hand-made interface objects instead of a real host. Each fake
 * is a struct that starts with a table pointer and is passed by address as the interface; a test
 * fills just the slots it needs, and the callbacks cast `self` back to the fake to reach its extra
 * fields. The tests cover missing pointers, tables and slots, the copying of point values, and the
 * exact bytes of output note events.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "velmor/pkg/plugin/cbridge/cbridge.h"

namespace velmor::plugin::cbridge {
namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)

// A parameter queue whose getPoint answers `answer` after writing 7 / 0.25.
struct Queue {
  // Has to stay the first field, since the accessors read the table from the start of the object.
  // The fields after it are invisible to them.
  const Steinberg_Vst_IParamValueQueueVtbl* lpVtbl;
  tresult answer;
};

// Writes both outputs before answering, even when the answer is a refusal. That is how the test
// can notice values leaking to the caller.
tresult writeAndAnswer(void* self, int32_t, int32_t* offset, double* value) noexcept {
  *offset = 7;
  *value = 0.25;
  return static_cast<Queue*>(self)->answer;
}

TEST(HostAccessorsTest, NullInterfacesTablesAndSlots) {
  // Value initialization leaves each slot of the table null.
  const Steinberg_Vst_IParameterChangesVtbl noSlots{};
  Steinberg_Vst_IParameterChanges tableless{nullptr};
  Steinberg_Vst_IParameterChanges slotless{&noSlots};
  // The three entries reach the three guards in turn: no object, an object without a table, and a
  // table without slots.
  for (Steinberg_Vst_IParameterChanges* changes : {static_cast<Steinberg_Vst_IParameterChanges*>(nullptr),
                                                   &tableless, &slotless}) {
    EXPECT_EQ(getParameterChangeCount(changes), 0);
    EXPECT_EQ(getParameterData(changes, 0), nullptr);
  }
  const Steinberg_Vst_IParamValueQueueVtbl noQueueSlots{};
  Steinberg_Vst_IParamValueQueue emptyQueue{&noQueueSlots};
  int32_t offset = -1;
  double value = -1;
  for (Steinberg_Vst_IParamValueQueue* queue : {static_cast<Steinberg_Vst_IParamValueQueue*>(nullptr), &emptyQueue}) {
    EXPECT_EQ(getParameterId(queue), 0u);
    EXPECT_EQ(getPointCount(queue), 0);
    EXPECT_EQ(getPoint(queue, 0, &offset, &value), kResultFalse);
  }
  const Steinberg_Vst_IEventListVtbl noEventSlots{};
  Steinberg_Vst_IEventList emptyList{&noEventSlots};
  Steinberg_Vst_Event event{};
  for (Steinberg_Vst_IEventList* list : {static_cast<Steinberg_Vst_IEventList*>(nullptr), &emptyList}) {
    EXPECT_EQ(getEventCount(list), 0);
    EXPECT_EQ(getEvent(list, 0, &event), kResultFalse);
  }
  funknown_addRef(nullptr);
  // The argument is a parameter changes object, but the function takes a plain pointer and stops
  // at the null table before the object's type could matter.
  funknown_release(&tableless);
  componentHandler_latencyChanged(nullptr);
  EXPECT_EQ(componentHandler_setDirty(nullptr), kNotImplemented);
}

TEST(HostAccessorsTest, PointsAreCopiedOnlyWhenTheHostSucceeds) {
  Steinberg_Vst_IParamValueQueueVtbl t{};
  t.getPoint = writeAndAnswer;
  Queue ok{&t, kResultOk};
  Queue refused{&t, kResultFalse};
  int32_t offset = -1;
  double value = -1;
  // The refused call comes first, while the variables still hold -1, so an unwanted write of 7 or
  // 0.25 would show.
  EXPECT_EQ(getPoint(reinterpret_cast<Steinberg_Vst_IParamValueQueue*>(&refused), 0, &offset, &value), kResultFalse);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(value, -1);
  // This queue would succeed, so the failure comes from the null output pointer alone.
  EXPECT_EQ(getPoint(reinterpret_cast<Steinberg_Vst_IParamValueQueue*>(&ok), 0, nullptr, &value), kResultFalse);
  EXPECT_EQ(getPoint(reinterpret_cast<Steinberg_Vst_IParamValueQueue*>(&ok), 0, &offset, &value), kResultOk);
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(value, 0.25);
}

// A list that keeps the raw bytes of every event added.
struct RawList {
  const Steinberg_Vst_IEventListVtbl* lpVtbl;
  std::vector<std::array<uint8_t, sizeof(Steinberg_Vst_Event)>> added;
};

// Copies the whole record during the call, because `addOutputNote` passes a stack variable that is
// gone afterwards. Raw bytes also bring padding and unused union bytes into the comparison.
tresult keepRaw(void* self, Steinberg_Vst_Event* e) noexcept {
  auto* list = static_cast<RawList*>(self);
  list->added.emplace_back();
  std::memcpy(list->added.back().data(), e, sizeof *e);
  return kResultFalse;  // the answer is not looked at
}

// The 48 bytes of a note event, built from the record layout by hand.
std::array<uint8_t, 48> NoteBytes(int32_t offset, uint16_t type, int16_t channel, int16_t pitch, float velocity,
                                  bool on) {
  // Bytes not written below stay 0, which covers the bus index at 0, the position at 8, the flags
  // at 16 and the padding before the union at 24. Since arrays of different sizes do not compare,
  // the fixed 48 also pins the size of the event record.
  std::array<uint8_t, 48> b{};
  std::memcpy(&b[4], &offset, 4);
  std::memcpy(&b[18], &type, 2);
  std::memcpy(&b[24], &channel, 2);
  std::memcpy(&b[26], &pitch, 2);
  const int32_t noteId = -1;
  // The two note records order their fields differently after the pitch: velocity sits at 32 for a
  // note-on but at 28 for a note-off, and the note ID at 40 or 32.
  if (on) {
    std::memcpy(&b[32], &velocity, 4);  // tuning at 28 and length at 36 stay 0
    std::memcpy(&b[40], &noteId, 4);
  } else {
    std::memcpy(&b[28], &velocity, 4);
    std::memcpy(&b[32], &noteId, 4);  // tuning at 36 stays 0
  }
  return b;
}

TEST(HostAccessorsTest, OutputNotesAreWholeZeroedRecords) {
  Steinberg_Vst_IEventListVtbl t{};
  t.addEvent = keepRaw;
  RawList list{&t, {}};
  auto* iface = reinterpret_cast<Steinberg_Vst_IEventList*>(&list);
  addOutputNote(iface, 105, 15, 127, 127, true);
  addOutputNote(iface, 0, 0, 60, 0, false);
  addOutputNote(iface, 7, 1, 2, 64, true);
  ASSERT_EQ(list.added.size(), 3u);
  // The second argument is the event type, 0 for note-on and 1 for note-off. Velocity 127 has to
  // arrive as exactly 1.0.
  EXPECT_EQ(list.added[0], NoteBytes(105, 0, 15, 127, 1.0f, true));
  EXPECT_EQ(list.added[1], NoteBytes(0, 1, 0, 60, 0.0f, false));
  // The expected value uses the same float division as the code under test, so the bytes can be
  // compared exactly without a tolerance.
  EXPECT_EQ(list.added[2], NoteBytes(7, 0, 1, 2, 64.0f / 127.0f, true));

  // No table, no slot: nothing, no crash.
  const Steinberg_Vst_IEventListVtbl noSlots{};
  Steinberg_Vst_IEventList slotless{&noSlots};
  Steinberg_Vst_IEventList tableless{nullptr};
  for (Steinberg_Vst_IEventList* l : {static_cast<Steinberg_Vst_IEventList*>(nullptr), &slotless, &tableless}) {
    addOutputNote(l, 0, 0, 60, 100, true);
  }
}

}  // namespace
}  // namespace velmor::plugin::cbridge
