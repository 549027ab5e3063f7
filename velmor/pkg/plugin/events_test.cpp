/*
 * Checks the conversions from host records to the processor's own types: velocities, note events
 * and the transport. Each is called directly on a hand-filled record, so no host or component is
 * needed. Velocities and transport states run from tables, where a new case is one more row.
 * Unrelated fields of the records are filled too, so that a value taken from the wrong place shows
 * up in a comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "velmor/pkg/plugin/component.h"

namespace velmor::plugin {
namespace {

struct VelocityCase {
  float velocity;
  uint8_t midi;
};

class VelocityTest : public testing::TestWithParam<VelocityCase> {};

// The velocity is added to the message so that a failure names its row.
TEST_P(VelocityTest, ToMIDI) { EXPECT_EQ(velocityToMIDI(GetParam().velocity), GetParam().midi) << GetParam().velocity; }

// Hand-computed: velocity * 127 rounded half away from zero, into 0..127.
INSTANTIATE_TEST_SUITE_P(
    Table, VelocityTest,
    testing::Values(VelocityCase{1.0f, 127}, VelocityCase{0.5f, 64},  // 63.5 rounds up
                    VelocityCase{0.003f, 0},                          // 0.381
                    VelocityCase{0.004f, 1},                          // 0.508
                    VelocityCase{1.5f, 127}, VelocityCase{-0.2f, 0}, VelocityCase{0.0f, 0}, VelocityCase{-0.0f, 0},
                    VelocityCase{0.25f, 32},                          // 31.75
                    VelocityCase{100.0f / 127.0f, 100},
                    VelocityCase{std::numeric_limits<float>::quiet_NaN(), 0},
                    VelocityCase{std::numeric_limits<float>::infinity(), 127},
                    VelocityCase{-std::numeric_limits<float>::infinity(), 0},
                    VelocityCase{std::numeric_limits<float>::max(), 127}));

// Zeroes the whole record, payload included, then sets the common fields. Bus, musical position
// and flags are nonzero although convertEvent does not read them; a test then sets the payload it
// needs.
vst3::Steinberg_Vst_Event HostEvent(uint16_t type) {
  vst3::Steinberg_Vst_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.sampleOffset = 10;
  e.busIndex = 3;
  e.ppqPosition = 2.5;
  e.flags = 1;
  return e;
}

// Covers one note-on with ordinary values, one note-off with values outside the MIDI ranges, and
// the kinds that must give no event.
TEST(ConvertEventTest, NotesOnlyWithTheirFieldsCut) {
  vst3::Steinberg_Vst_Event on = HostEvent(vst3::kNoteOnEvent);
  // Tuning, length and note id have no place in the result. The velocity 0.5 gives 63.5, which
  // rounds to 64.
  on.noteOn = {.channel = 2, .pitch = 60, .tuning = 12.0f, .velocity = 0.5f, .length = 480, .noteId = 9};
  auto got = convertEvent(on);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Type, midi::EventType::NoteOn);
  EXPECT_EQ(got->Offset, 10);
  EXPECT_EQ(got->Channel, 2);
  EXPECT_EQ(got->Data1, 60);
  EXPECT_EQ(got->Data2, 64);
  // The conversion leaves these two unset, so they must still hold their defaults.
  EXPECT_EQ(got->Bend, 0);
  EXPECT_EQ(got->SysEx, nullptr);

  vst3::Steinberg_Vst_Event off = HostEvent(vst3::kNoteOffEvent);
  // Both numbers are cut to one byte: 0x1203 keeps 0x03, and -2 becomes 0xFE, which is 254.
  off.noteOff = {.channel = 0x1203, .pitch = -2, .velocity = 1.0f, .noteId = 4, .tuning = 0.0f};
  // A negative offset must pass unchanged. Dropping events outside a piece of the block is left to
  // publishInputEvents.
  off.sampleOffset = -7;
  got = convertEvent(off);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Type, midi::EventType::NoteOff);
  EXPECT_EQ(got->Offset, -7);
  EXPECT_EQ(got->Channel, 0x03);  // the low 8 bits, no range test
  EXPECT_EQ(got->Data1, 0xFE);
  EXPECT_EQ(got->Data2, 127);

  // These reach the default branch, which returns before reading a payload, so the zeroed one is
  // enough. The bare 8 stands beside the named kinds as one more value the switch does not list.
  for (uint16_t type : {vst3::kDataEvent, vst3::kPolyPressureEvent, vst3::kNoteExpressionValueEvent,
                        vst3::kNoteExpressionTextEvent, vst3::kChordEvent, vst3::kScaleEvent,
                        vst3::kLegacyMIDICCOutEvent, uint16_t{8}}) {
    EXPECT_FALSE(convertEvent(HostEvent(type))) << type;
  }
}

// ---------------------------------------------------------------------------
// Transport

struct TransportCase {
  // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  uint32_t state;
  // Fields a row leaves out keep their defaults, so they are checked as not set.
  process::TransportInfo want;
};

class TransportTest : public testing::TestWithParam<TransportCase> {};

// Every row gets the same fully filled record and differs only in its state bits. A field that is
// copied without its bit therefore fails the comparison.
TEST_P(TransportTest, FromTheHostRecord) {
  vst3::Steinberg_Vst_ProcessContext pc{};
  pc.state = GetParam().state;
  pc.sampleRate = 44100;
  pc.projectTimeSamples = 123456;
  // Has no counterpart among the fields compared below.
  pc.systemTime = 99;
  pc.continousTimeSamples = 654321;
  pc.projectTimeMusic = 16.5;
  pc.barPositionMusic = 16.0;
  pc.cycleStartMusic = 4.0;
  pc.cycleEndMusic = 8.0;
  pc.tempo = 133.0;
  pc.timeSigNumerator = 7;
  pc.timeSigDenominator = 8;
  pc.samplesToNextClock = 42;
  process::TransportInfo got;
  // Stale values: in a row without the tempo or playing bit, the update has to reset them.
  got.Tempo = -1;  // everything is cleared first
  got.IsPlaying = true;
  updateTransport(got, &pc);
  const process::TransportInfo& w = GetParam().want;
  EXPECT_EQ(got.IsPlaying, w.IsPlaying);
  EXPECT_EQ(got.IsCycling, w.IsCycling);
  EXPECT_EQ(got.IsRecording, w.IsRecording);
  EXPECT_EQ(got.HasTempo, w.HasTempo);
  EXPECT_EQ(got.Tempo, w.Tempo);
  EXPECT_EQ(got.HasTimeSignature, w.HasTimeSignature);
  EXPECT_EQ(got.TimeSigNumerator, w.TimeSigNumerator);
  EXPECT_EQ(got.TimeSigDenominator, w.TimeSigDenominator);
  EXPECT_EQ(got.HasMusicalTime, w.HasMusicalTime);
  EXPECT_EQ(got.ProjectTimeMusic, w.ProjectTimeMusic);
  EXPECT_EQ(got.HasBarPosition, w.HasBarPosition);
  EXPECT_EQ(got.BarPositionMusic, w.BarPositionMusic);
  EXPECT_EQ(got.HasCycle, w.HasCycle);
  EXPECT_EQ(got.CycleStartMusic, w.CycleStartMusic);
  EXPECT_EQ(got.CycleEndMusic, w.CycleEndMusic);
  EXPECT_EQ(got.ProjectTimeSamples, w.ProjectTimeSamples);
  EXPECT_EQ(got.HasContinuousTime, w.HasContinuousTime);
  EXPECT_EQ(got.ContinuousTimeSamples, w.ContinuousTimeSamples);
  EXPECT_EQ(got.SamplesToNextClock, w.SamplesToNextClock);
}

// Joins the bits of the smaller rows with some that appear only here. Cycle positions, for
// instance, are expected in no other row.
constexpr uint32_t kAllBits = 0x2 | 0x4 | 0x8 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 |
                              0x8000 | 0x20000 | 0x40000;

// The smaller rows show which bits are independent. 0x4 alone reports cycling without cycle
// positions, and 0x400 brings the tempo together with its flag. 0x8000 fills the samples to the
// next clock, which has no flag of its own. The last argument names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    States, TransportTest,
    testing::Values(
        // Without any bit only the project position is taken.
        TransportCase{"None", 0, {.ProjectTimeSamples = 123456}},
        TransportCase{"Every",
                      kAllBits,
                      {.IsPlaying = true, .IsRecording = true, .IsCycling = true, .Tempo = 133.0,
                       .TimeSigNumerator = 7, .TimeSigDenominator = 8, .ProjectTimeMusic = 16.5,
                       .BarPositionMusic = 16.0, .CycleStartMusic = 4.0, .CycleEndMusic = 8.0,
                       .ProjectTimeSamples = 123456, .ContinuousTimeSamples = 654321, .SamplesToNextClock = 42,
                       .HasTempo = true, .HasTimeSignature = true, .HasMusicalTime = true, .HasBarPosition = true,
                       .HasCycle = true, .HasContinuousTime = true}},
        TransportCase{"PlayingWithTempo", 0x2 | 0x400, {.IsPlaying = true, .Tempo = 133.0,
                                                       .ProjectTimeSamples = 123456, .HasTempo = true}},
        TransportCase{"CycleActiveWithoutCycle", 0x4, {.IsCycling = true, .ProjectTimeSamples = 123456}},
        TransportCase{"ClockOnly", 0x8000, {.ProjectTimeSamples = 123456, .SamplesToNextClock = 42}},
        TransportCase{"ContinuousAndSignature", 0x20000 | 0x2000,
                      {.TimeSigNumerator = 7, .TimeSigDenominator = 8, .ProjectTimeSamples = 123456,
                       .ContinuousTimeSamples = 654321, .HasTimeSignature = true, .HasContinuousTime = true}},
        TransportCase{"RecordingBarAndMusic", 0x8 | 0x800 | 0x200,
                      {.IsRecording = true, .ProjectTimeMusic = 16.5, .BarPositionMusic = 16.0,
                       .ProjectTimeSamples = 123456, .HasMusicalTime = true, .HasBarPosition = true}}),
    [](const testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

// A missing record differs from one with state 0: there the project position is still taken, here
// it goes back to 0 as well.
TEST(TransportTest, NoHostRecordClearsEverything) {
  process::TransportInfo t;
  t.IsPlaying = true;
  t.ProjectTimeSamples = 5;
  t.HasTempo = true;
  updateTransport(t, nullptr);
  EXPECT_FALSE(t.IsPlaying);
  EXPECT_EQ(t.ProjectTimeSamples, 0);
  EXPECT_FALSE(t.HasTempo);
}

}  // namespace
}  // namespace velmor::plugin
