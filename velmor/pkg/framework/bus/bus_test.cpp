/*
 * Tests how bus descriptions are stored, looked up, switched on and off, and validated. The
 * Configuration tests find a bus by media type, direction and index, then check what SetBusActive
 * changes in copies taken earlier. The Builder tests chain steps and check either the resulting
 * list or the error, which Validate returns and MustBuild throws. The steps used here add only
 * active main audio buses, so BuilderPeer puts event buses and collected errors straight into a
 * builder's private state.
 */
#include "velmor/pkg/framework/bus/bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/fault.h"

namespace velmor::framework::bus {

// Reaches the parts of a builder that no builder step fills.
class BuilderPeer {
 public:
  // Rebuilds the whole configuration with one more event bus at the end. The spans only view
  // storage inside b.config_, so both lists are copied into new vectors before the assignment
  // replaces that storage.
  static void AddEventBus(Builder& b, Info info) {
    std::span<const Info> audioBuses = b.config_.busesFor(MediaType::kAudio);
    std::span<const Info> eventBuses = b.config_.busesFor(MediaType::kEvent);
    std::vector<Info> events(eventBuses.begin(), eventBuses.end());
    events.push_back(std::move(info));
    b.config_ = Configuration({audioBuses.begin(), audioBuses.end()}, std::move(events));
  }
  static void AddError(Builder& b, base::Error err) { b.errs_.push_back(std::move(err)); }
};

namespace {

Info audio(Direction direction, int32_t channels, std::string name, bool active = true) {
  return newInfo(MediaType::kAudio, direction, channels, std::move(name), Type::kMain, active);
}

// A bus created inactive must say so in three places: the IsActive snapshot, the live state behind
// Active(), and the remembered DefaultActive().
TEST(InfoTest, NewInfoSetsEveryField) {
  Info info = newInfo(MediaType::kEvent, Direction::kOutput, 1, "Notes", Type::kAux, false);
  EXPECT_EQ(info.MediaType, MediaType::kEvent);
  EXPECT_EQ(info.Direction, Direction::kOutput);
  EXPECT_EQ(info.ChannelCount, 1);
  EXPECT_EQ(info.Name, "Notes");
  EXPECT_EQ(info.BusType, Type::kAux);
  EXPECT_FALSE(info.IsActive);
  EXPECT_FALSE(info.Active());
  EXPECT_FALSE(info.DefaultActive());
}

// Pins the numeric value and the 4-byte size of the enums, so that reordering enumerators or
// changing an underlying type is caught here.
TEST(InfoTest, EnumValuesMatchTheHost) {
  EXPECT_EQ(static_cast<int32_t>(MediaType::kAudio), 0);
  EXPECT_EQ(static_cast<int32_t>(MediaType::kEvent), 1);
  EXPECT_EQ(static_cast<int32_t>(Direction::kInput), 0);
  EXPECT_EQ(static_cast<int32_t>(Direction::kOutput), 1);
  EXPECT_EQ(static_cast<int32_t>(Type::kMain), 0);
  EXPECT_EQ(static_cast<int32_t>(Type::kAux), 1);
  static_assert(sizeof(MediaType) == 4 && sizeof(Direction) == 4 && sizeof(Type) == 4);
}

TEST(ConfigurationTest, StereoLayout) {
  Configuration c = Stereo();
  ASSERT_EQ(c.busesFor(MediaType::kAudio).size(), 2u);
  EXPECT_TRUE(c.busesFor(MediaType::kEvent).empty());
  const Info& in = c.busesFor(MediaType::kAudio)[0];
  const Info& out = c.busesFor(MediaType::kAudio)[1];
  EXPECT_EQ(in.Name, "Stereo In");
  EXPECT_EQ(in.Direction, Direction::kInput);
  EXPECT_EQ(in.ChannelCount, 2);
  EXPECT_EQ(out.Name, "Stereo Out");
  EXPECT_EQ(out.Direction, Direction::kOutput);
  EXPECT_EQ(out.ChannelCount, 2);
  for (const Info& info : c.busesFor(MediaType::kAudio)) {
    EXPECT_EQ(info.BusType, Type::kMain);
    EXPECT_TRUE(info.IsActive);
    EXPECT_TRUE(info.Active());
    EXPECT_TRUE(info.DefaultActive());
  }
}

// The index given to GetBusInfo counts only buses of the requested direction. Inputs sit at list
// positions 0 and 2, so input 1 is "C" with 3 channels; a plain list index would have returned
// "B".
TEST(ConfigurationTest, LookupCountsPerDirectionInListOrder) {
  // Audio list: in "A", out "B", in "C", out "D"; event list: out "E".
  Configuration c({audio(Direction::kInput, 1, "A"), audio(Direction::kOutput, 2, "B"),
                   audio(Direction::kInput, 3, "C"), audio(Direction::kOutput, 4, "D")},
                  {newInfo(MediaType::kEvent, Direction::kOutput, 1, "E", Type::kMain, true)});
  EXPECT_EQ(c.GetBusCount(MediaType::kAudio, Direction::kInput), 2);
  EXPECT_EQ(c.GetBusCount(MediaType::kAudio, Direction::kOutput), 2);
  EXPECT_EQ(c.GetBusCount(MediaType::kEvent, Direction::kInput), 0);
  EXPECT_EQ(c.GetBusCount(MediaType::kEvent, Direction::kOutput), 1);
  EXPECT_EQ(c.GetBusCount(static_cast<MediaType>(2), Direction::kOutput), 0);
  EXPECT_EQ(c.GetBusCount(static_cast<MediaType>(-1), Direction::kInput), 0);

  // The first audio bus is an input, so output 0 is the second in the list.
  std::optional<Info> out0 = c.GetBusInfo(MediaType::kAudio, Direction::kOutput, 0);
  ASSERT_TRUE(out0.has_value());
  EXPECT_EQ(out0->Name, "B");
  std::optional<Info> out1 = c.GetBusInfo(MediaType::kAudio, Direction::kOutput, 1);
  ASSERT_TRUE(out1.has_value());
  EXPECT_EQ(out1->Name, "D");
  std::optional<Info> in1 = c.GetBusInfo(MediaType::kAudio, Direction::kInput, 1);
  ASSERT_TRUE(in1.has_value());
  EXPECT_EQ(in1->Name, "C");
  EXPECT_EQ(in1->ChannelCount, 3);
  std::optional<Info> ev = c.GetBusInfo(MediaType::kEvent, Direction::kOutput, 0);
  ASSERT_TRUE(ev.has_value());
  EXPECT_EQ(ev->Name, "E");
}

// Holds raw integers so that a case can carry values no enumerator has, such as media type 2, and
// so that the expected message can print them unchanged.
struct AbsentCase {
  int32_t mediaType;
  int32_t direction;
  int32_t index;
};

class GetBusInfoAbsentTest : public testing::TestWithParam<AbsentCase> {};

TEST_P(GetBusInfoAbsentTest, IsAbsentAndSetBusActiveFails) {
  Configuration c = Stereo();
  const AbsentCase& tc = GetParam();
  auto mediaType = static_cast<MediaType>(tc.mediaType);
  auto direction = static_cast<Direction>(tc.direction);
  EXPECT_FALSE(c.GetBusInfo(mediaType, direction, tc.index).has_value());

  // Asks for false because both stereo buses start active; a write that reached a bus by mistake
  // would show in the closing loop.
  base::Status st = c.SetBusActive(mediaType, direction, tc.index, false);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrBusNotFound));
  EXPECT_EQ(st.error().Message(),
            "bus not found: mediaType=" + std::to_string(tc.mediaType) +
                ", direction=" + std::to_string(tc.direction) +
                ", index=" + std::to_string(tc.index));
  // Nothing changed.
  for (const Info& info : c.busesFor(MediaType::kAudio)) EXPECT_TRUE(info.Active());
}

// Stereo() has one audio input, one audio output and no event bus, so {0, 0, 1} is one past the
// last input and {1, 1, 0} asks an empty list. The last two cases are the extremes of int32_t; the
// smallest is written as a subtraction because 2147483648 does not fit in that type.
INSTANTIATE_TEST_SUITE_P(Cases, GetBusInfoAbsentTest,
                         testing::Values(AbsentCase{2, 0, 0}, AbsentCase{-1, 0, 0},
                                         AbsentCase{0, 0, 1}, AbsentCase{0, 1, -1},
                                         AbsentCase{1, 1, 0}, AbsentCase{0, 2, 0},
                                         AbsentCase{0, 0, 2147483647},
                                         AbsentCase{0, 0, -2147483647 - 1}));

// Three notions of activity are kept apart: Active() follows a flag shared between copies,
// IsActive is the state at the time the copy was taken, and DefaultActive() is the state the bus
// was created with. Once input 0 is off, the earlier copy gives false, true and true in that
// order.
TEST(ConfigurationTest, SetBusActiveSwitchesEveryCopyButNotTheDefault) {
  Configuration c = Stereo();
  std::optional<Info> before = c.GetBusInfo(MediaType::kAudio, Direction::kInput, 0);
  Configuration copy = c;  // configurations share the flags too
  ASSERT_TRUE(before.has_value());
  EXPECT_TRUE(before->IsActive);

  ASSERT_TRUE(c.SetBusActive(MediaType::kAudio, Direction::kInput, 0, false).has_value());

  // The copy made before sees the live flag; its snapshot field does not move.
  EXPECT_FALSE(before->Active());
  EXPECT_TRUE(before->IsActive);
  EXPECT_TRUE(before->DefaultActive());
  EXPECT_FALSE(copy.busesFor(MediaType::kAudio)[0].Active());

  std::optional<Info> after = c.GetBusInfo(MediaType::kAudio, Direction::kInput, 0);
  ASSERT_TRUE(after.has_value());
  EXPECT_FALSE(after->IsActive);  // the snapshot holds the live state
  EXPECT_FALSE(after->Active());
  EXPECT_TRUE(after->DefaultActive());

  // The other bus is untouched.
  EXPECT_TRUE(c.GetBusInfo(MediaType::kAudio, Direction::kOutput, 0)->Active());

  ASSERT_TRUE(c.SetBusActive(MediaType::kAudio, Direction::kInput, 0, true).has_value());
  EXPECT_TRUE(before->Active());
}

// An Info filled in by hand has no shared flag, so SetBusActive can only change the IsActive of
// the element stored in the configuration. Copies are then independent: plain stays active while a
// new lookup shows the bus as inactive.
TEST(ConfigurationTest, BusWithoutLiveFlagUsesItsField) {
  Info plain;
  plain.MediaType = MediaType::kAudio;
  plain.Direction = Direction::kOutput;
  plain.ChannelCount = 2;
  plain.Name = "Out";
  plain.IsActive = true;
  Configuration c({plain}, {});

  EXPECT_TRUE(c.GetBusInfo(MediaType::kAudio, Direction::kOutput, 0)->Active());
  ASSERT_TRUE(c.SetBusActive(MediaType::kAudio, Direction::kOutput, 0, false).has_value());
  std::optional<Info> got = c.GetBusInfo(MediaType::kAudio, Direction::kOutput, 0);
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->IsActive);
  EXPECT_FALSE(got->Active());
  // Without a live flag the default follows the field.
  EXPECT_FALSE(got->DefaultActive());
  // A copy taken before the switch has its own field.
  EXPECT_TRUE(plain.Active());
}

// The default does not follow the current state: got is fetched before the switch, turns active
// through the shared flag, and still reports an inactive default.
TEST(ConfigurationTest, InactiveByDefault) {
  Configuration c({audio(Direction::kOutput, 2, "Out", false)}, {});
  std::optional<Info> got = c.GetBusInfo(MediaType::kAudio, Direction::kOutput, 0);
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->DefaultActive());
  ASSERT_TRUE(c.SetBusActive(MediaType::kAudio, Direction::kOutput, 0, true).has_value());
  EXPECT_TRUE(got->Active());
  EXPECT_FALSE(got->DefaultActive());
}

// Buses must appear in the order of the calls, with 4 channels from the quad steps, 2 from the
// stereo steps, and the given count from the general ones.
TEST(BuilderTest, StepsAppendMainActiveAudioBuses) {
  Configuration c = NewBuilder()
                        .WithAudioInput("Mono In", 1)
                        .WithQuadInput("Quad In")
                        .WithStereoInput("Side In")
                        .WithAudioOutput("Wide Out", 8)
                        .WithStereoOutput("Stereo Out")
                        .WithQuadOutput("Quad Out")
                        .MustBuild();
  struct Want {
    const char* name;
    Direction direction;
    int32_t channels;
  };
  const Want want[] = {{"Mono In", Direction::kInput, 1},   {"Quad In", Direction::kInput, 4},
                       {"Side In", Direction::kInput, 2},   {"Wide Out", Direction::kOutput, 8},
                       {"Stereo Out", Direction::kOutput, 2}, {"Quad Out", Direction::kOutput, 4}};
  std::span<const Info> buses = c.busesFor(MediaType::kAudio);
  ASSERT_EQ(buses.size(), std::size(want));
  for (size_t i = 0; i < buses.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(buses[i].Name, want[i].name);
    EXPECT_EQ(buses[i].Direction, want[i].direction);
    EXPECT_EQ(buses[i].ChannelCount, want[i].channels);
    EXPECT_EQ(buses[i].MediaType, MediaType::kAudio);
    EXPECT_EQ(buses[i].BusType, Type::kMain);
    EXPECT_TRUE(buses[i].DefaultActive());
    EXPECT_TRUE(buses[i].Active());
  }
  EXPECT_TRUE(c.busesFor(MediaType::kEvent).empty());
}

// Describes a builder by its audio buses and the outcome expected of Validate; when sentinel is
// null, message is not compared.
struct ValidateCase {
  const char* label;
  std::vector<std::pair<Direction, int32_t>> buses;  // audio buses, named "B<i>"
  const base::Sentinel* sentinel;                    // nullptr: passes
  const char* message;
};

class ValidateTest : public testing::TestWithParam<ValidateCase> {};

// Validate returns the failure and MustBuild throws it, so a failing case checks that both carry
// the same text.
TEST_P(ValidateTest, ReportsTheFirstFailure) {
  const ValidateCase& tc = GetParam();
  Builder b = NewBuilder();
  for (size_t i = 0; i < tc.buses.size(); ++i) {
    std::string name = "B" + std::to_string(i);
    if (tc.buses[i].first == Direction::kInput) {
      b.WithAudioInput(name, tc.buses[i].second);
    } else {
      b.WithAudioOutput(name, tc.buses[i].second);
    }
  }
  base::Status st = b.Validate();
  if (tc.sentinel == nullptr) {
    // The streamed text is evaluated only when the expectation fails, so error() is not called on
    // a status that holds a value.
    EXPECT_TRUE(st.has_value()) << st.error().Message();
    EXPECT_NO_THROW(b.MustBuild());
    return;
  }
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(*tc.sentinel));
  EXPECT_EQ(st.error().Message(), tc.message);
  try {
    b.MustBuild();
    ADD_FAILURE() << "MustBuild did not throw";
  } catch (const base::Fault& f) {
    EXPECT_EQ(std::string(f.what()), tc.message);
  }
}

// The cases fix the order of the checks. A main output is looked for first, so a lone input with 0
// channels reports the missing output. Buses are then checked one at a time in list order: with B0
// at 40 channels and B1 at 0, B0 is reported. The limits 1 and 32 themselves pass. Labels become
// part of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateTest,
    testing::Values(
        ValidateCase{"Empty", {}, &ErrNoMainOutputBus,
                     "configuration must have at least one main output bus (audio or event)"},
        ValidateCase{"OnlyInputs",
                     {{Direction::kInput, 2}, {Direction::kInput, 4}},
                     &ErrNoMainOutputBus,
                     "configuration must have at least one main output bus (audio or event)"},
        ValidateCase{"MainOutputCheckedBeforeChannels",
                     {{Direction::kInput, 0}},
                     &ErrNoMainOutputBus,
                     "configuration must have at least one main output bus (audio or event)"},
        ValidateCase{"ThirtyTwoChannels", {{Direction::kOutput, 32}}, nullptr, ""},
        ValidateCase{"OneChannel", {{Direction::kOutput, 1}}, nullptr, ""},
        ValidateCase{"ThirtyThreeChannels",
                     {{Direction::kInput, 2}, {Direction::kOutput, 33}},
                     &ErrChannelCountTooHigh,
                     "channel count exceeds maximum: 33 exceeds 32 for bus \"B1\""},
        ValidateCase{"ZeroChannels",
                     {{Direction::kInput, 0}, {Direction::kOutput, 2}},
                     &ErrInvalidChannelCount, "invalid channel count 0 for bus \"B0\""},
        ValidateCase{"NegativeChannels",
                     {{Direction::kOutput, 2}, {Direction::kInput, -7}},
                     &ErrInvalidChannelCount, "invalid channel count -7 for bus \"B1\""},
        ValidateCase{"FirstFailingBusIsReported",
                     {{Direction::kOutput, 40}, {Direction::kInput, 0}},
                     &ErrChannelCountTooHigh,
                     "channel count exceeds maximum: 40 exceeds 32 for bus \"B0\""}),
    [](const testing::TestParamInfo<ValidateCase>& info) { return info.param.label; });

// The name enters the message in escaped form, so its quotes and line break appear as backslash
// sequences and the message stays on one line.
TEST(BuilderTest, BusNameIsQuoted) {
  base::Status st = NewBuilder().WithAudioOutput("Say \"hi\"\n", 0).Validate();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "invalid channel count 0 for bus \"Say \\\"hi\\\"\\n\"");
}

// A main event output satisfies the output rule although the only audio bus is an input. Its
// channel count of 0 would be refused on an audio bus.
TEST(BuilderTest, EventOutputAloneIsAMainOutput) {
  Builder b = NewBuilder();
  b.WithStereoInput("In");
  BuilderPeer::AddEventBus(
      b, newInfo(MediaType::kEvent, Direction::kOutput, 0, "Notes", Type::kMain, true));
  // Event buses' channel counts are not checked.
  EXPECT_TRUE(b.Validate().has_value());
  Configuration c = b.MustBuild();
  EXPECT_EQ(c.GetBusCount(MediaType::kEvent, Direction::kOutput), 1);
}

// Each bus misses one condition: the first is an output but auxiliary, the second is main but an
// input. One and the same bus must meet both conditions, so the two together do not count.
TEST(BuilderTest, AuxiliaryOrInputEventBusIsNoMainOutput) {
  Builder b = NewBuilder();
  BuilderPeer::AddEventBus(
      b, newInfo(MediaType::kEvent, Direction::kOutput, 1, "Aux", Type::kAux, true));
  BuilderPeer::AddEventBus(
      b, newInfo(MediaType::kEvent, Direction::kInput, 1, "In", Type::kMain, true));
  base::Status st = b.Validate();
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(ErrNoMainOutputBus));
}

// Collected errors are joined one per line behind a common prefix. Joining keeps their identity,
// so Is(kOne) still finds the sentinel inside the result.
TEST(BuilderTest, CollectedErrorsComeFirstJoined) {
  static constexpr base::Sentinel kOne{"first problem"};
  Builder b = NewBuilder();  // no output bus either: the collected errors win
  BuilderPeer::AddError(b, kOne);
  BuilderPeer::AddError(b, base::Error::New("second problem"));
  base::Status st = b.Validate();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "builder errors: first problem\nsecond problem");
  EXPECT_TRUE(st.error().Is(kOne));
  EXPECT_THROW(b.MustBuild(), base::Fault);
}

// The main thread writes through the configuration while the second thread reads through its own
// Info copy, so the live flag is what they share. How many active readings occur depends on
// scheduling, so only the final state is asserted.
TEST(BusConcurrentTest, FlagSwitchedWhileAnotherThreadReads) {
  Configuration c = Stereo();
  Info reader = *c.GetBusInfo(MediaType::kAudio, Direction::kOutput, 0);
  std::atomic<bool> stop{false};
  std::thread t([&] {
    int flips = 0;
    while (!stop.load()) flips += reader.Active() ? 1 : 0;
    (void)flips;
  });
  // Even i switches the bus off and odd i switches it on, so the last pass, i = 1999, leaves it
  // active for the final expectation.
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(
        c.SetBusActive(MediaType::kAudio, Direction::kOutput, 0, (i % 2) == 1).has_value());
  }
  // Must come before join, since the reader leaves its loop only after seeing stop.
  stop.store(true);
  t.join();
  EXPECT_TRUE(reader.Active());
}

}  // namespace
}  // namespace velmor::framework::bus
