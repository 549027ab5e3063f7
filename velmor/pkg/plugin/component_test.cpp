/*
 * Checks the component through its host-facing calls, with a test processor behind it that records
 * what it is told and can be made to fail through a hook. The fixture builds the pair, and each
 * test drives the component and then compares its answers with the processor's records or the
 * component's own fields. Buses, lifecycle, state, parameters, tracing and the processing switch
 * are covered in turn. Several tests depend on the order of their calls, because the component
 * works on whatever state the earlier ones left.
 */
#include "velmor/pkg/plugin/component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "velmor/pkg/vst3/stream.h"
#include "velmor/testutil/product.h"

namespace velmor::plugin {
namespace {

using testutil::RichProcessor;
using testutil::TestProcessor;

// Input and output differ in width, so an answer taken from the wrong direction shows up as 0x3
// instead of 0x33.
bus::Configuration Quad() {
  return bus::NewBuilder().WithQuadInput("Quad In").WithStereoOutput("Stereo Out").MustBuild();
}

// Owns the component, which in turn owns the processor. The raw processor pointer therefore stays
// good as long as the component keeps it.
template <class P = TestProcessor>
struct Made {
  explicit Made(bus::Configuration buses = bus::Stereo()) {
    auto p = std::make_unique<P>(std::move(buses));
    // Must come before the move, which leaves p null.
    processor = p.get();
    component = newComponent(std::move(p));
  }
  P* processor;
  std::unique_ptr<componentImpl> component;
};

struct ArrangementCase {
  int32_t channels;
  uint64_t arrangement;
};

class BusArrangementTest : public testing::TestWithParam<ArrangementCase> {};

TEST_P(BusArrangementTest, ByChannelCount) {
  EXPECT_EQ(busArrangement(GetParam().channels), GetParam().arrangement) << GetParam().channels;
}

// Mono has a bit of its own rather than the lowest one. Three and nine channels have no named
// layout and get the lowest n bits, 0x7 and 0x1FF. 63 and 64 sit on either side of the limit where
// a 64-bit shift by the channel count would be undefined.
INSTANTIATE_TEST_SUITE_P(
    Table, BusArrangementTest,
    testing::Values(ArrangementCase{1, 0x80000}, ArrangementCase{2, 0x3}, ArrangementCase{3, 0x7},
                    ArrangementCase{4, 0x33}, ArrangementCase{5, 0x37}, ArrangementCase{6, 0x3F},
                    ArrangementCase{7, 0x637}, ArrangementCase{8, 0x63F}, ArrangementCase{9, 0x1FF},
                    ArrangementCase{0, 0}, ArrangementCase{63, 0x7FFFFFFFFFFFFFFF},
                    ArrangementCase{64, 0xFFFFFFFFFFFFFFFF}, ArrangementCase{200, 0xFFFFFFFFFFFFFFFF}));

TEST(ComponentBusTest, BeforeInitialize) {
  Made<> m(Quad());
  // Counts answer from the processor's configuration already...
  EXPECT_EQ(m.component->GetBusCount(0, 0), 1);
  EXPECT_EQ(m.component->GetBusCount(0, 1), 1);
  EXPECT_EQ(m.component->GetBusCount(1, 0), 0);
  // An unknown media type counts as zero buses; it is not an error.
  EXPECT_EQ(m.component->GetBusCount(2, 0), 0);
  EXPECT_EQ(*m.component->GetBusArrangement(0, 0), 0x33u);
  // ...but switching a bus needs the configuration of initialize.
  const base::Status st = m.component->ActivateBus(0, 0, 0, false);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "bus not found");
  ASSERT_TRUE(m.component->Initialize(nullptr));
  // No set-up has come yet, so the processor gets the default rate and block size.
  EXPECT_EQ(m.processor->lastSampleRate, 48000);
  EXPECT_EQ(m.processor->lastMaxBlockSize, 8192);
  EXPECT_TRUE(m.component->ActivateBus(0, 0, 0, false));
  // There is one input bus, so index 1 is past the end; the next call uses an unknown media type.
  EXPECT_FALSE(m.component->ActivateBus(0, 0, 1, false));
  EXPECT_FALSE(m.component->ActivateBus(7, 0, 0, false));
}

TEST(ComponentBusTest, InfoReportsTheDefaultActiveFlag) {
  Made<> m(Quad());
  ASSERT_TRUE(m.component->Initialize(nullptr));
  auto info = m.component->GetBusInfo(0, 0, 0);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Name, "Quad In");
  EXPECT_EQ(info->ChannelCount, 4);
  EXPECT_EQ(info->Flags, 1u);
  ASSERT_TRUE(m.component->ActivateBus(0, 0, 0, false));
  // The flag means active by default, not active now, so switching the bus off does not clear it.
  EXPECT_EQ(m.component->GetBusInfo(0, 0, 0)->Flags, 1u);
  // Direction and index pairs: an index past the end, a negative direction, a negative index.
  const std::pair<int32_t, int32_t> missing[] = {{0, 1}, {-1, 0}, {0, -1}};
  for (auto [dir, index] : missing) {
    EXPECT_TRUE(m.component->GetBusInfo(0, dir, index).error().Is(vst3::ErrNotImplemented)) << dir << index;
  }
  EXPECT_FALSE(m.component->GetBusInfo(3, 0, 0));
  EXPECT_FALSE(m.component->GetBusArrangement(1, 1));
}

TEST(ComponentBusTest, SetBusArrangementsAcceptsOnlyItsOwn) {
  Made<> m(Quad());
  const uint64_t quad = 0x33, stereo = 0x3;
  struct Case {
    std::vector<uint64_t> in, out;
    bool ok;
  };
  // After the match come a wrong layout with the right count, one input too many, a missing
  // output, and two empty lists, which are refused rather than taken as no change.
  const Case cases[] = {
      {{quad}, {stereo}, true},
      {{stereo}, {stereo}, false},
      {{quad, quad}, {stereo}, false},
      {{quad}, {}, false},
      {{}, {}, false},
  };
  for (const Case& c : cases) {
    const base::Status st = m.component->SetBusArrangements(c.in, c.out);
    EXPECT_EQ(st.has_value(), c.ok);
    if (!st) {
      EXPECT_TRUE(st.error().Is(vst3::ErrInvalidArgument));
    }
  }
  EXPECT_EQ(m.component->GetBusCount(0, 0), 1);  // the buses never change
}

TEST(ComponentLifecycleTest, InitializeFailureLeavesTheBusesUnset) {
  Made<> m;
  m.processor->hook = [](std::string_view method) -> base::Status {
    if (method == "Initialize") return base::Unexpected(base::Error::New("no"));
    return base::OkStatus();
  };
  EXPECT_FALSE(m.component->Initialize(nullptr));
  // While this stays null, bus queries keep falling back to the processor's configuration.
  EXPECT_EQ(m.component->busConfig, nullptr);
  EXPECT_TRUE(m.component->SetIOMode(12345));
}

TEST(ComponentLifecycleTest, TerminateTellsTheProcessorOnce) {
  Made<RichProcessor> m;
  // Counts down on Terminate calls alone: the first sees 1 and fails, the second sees 0 and
  // succeeds.
  int failures = 1;
  m.processor->hook = [&](std::string_view method) -> base::Status {
    if (method == "Terminate" && failures-- > 0) return base::Unexpected(base::Error::New("busy"));
    return base::OkStatus();
  };
  EXPECT_FALSE(m.component->Terminate());  // a failure is retried...
  EXPECT_TRUE(m.component->Terminate());
  EXPECT_TRUE(m.component->Terminate());   // ...a success is not repeated
  // Three host calls reach the processor twice, as the third is answered without it.
  EXPECT_EQ(m.processor->terminateCalls, 2);
}

TEST(ComponentLifecycleTest, DeactivationForgetsChangesAndEvents) {
  Made<> m;
  // The context exists from construction, so it can be filled by hand without initialize or a
  // set-up.
  process::Context* ctx = m.component->processCtx.load();
  ASSERT_NE(ctx, nullptr);
  ctx->AddParameterChange(1, 0.5, 3);
  ctx->AddInputEvent(midi::NewNoteOn(0, 60, 100, 0));
  ctx->Events().OutputQueue().Add(midi::NewNoteOn(0, 61, 100, 0));
  ASSERT_TRUE(m.component->SetActive(true));
  // Activation keeps the queued change, which shows that the later clearing comes from
  // deactivation.
  EXPECT_TRUE(ctx->HasParameterChanges());
  ASSERT_TRUE(m.component->SetActive(false));
  EXPECT_FALSE(ctx->HasParameterChanges());
  std::vector<midi::Event> in, out;
  ctx->Events().InputQueue().AppendAllEvents(in);
  ctx->AppendOutputEvents(out);
  EXPECT_TRUE(in.empty());
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(m.processor->calls.back(), "SetActive(false)");
}

TEST(ComponentStateTest, ProgramParameterState) {
  Made<RichProcessor> m;
  // Installed by hand, since this test never calls initialize.
  auto programs = newFactoryPrograms(*m.processor, m.processor->GetParameters());
  ASSERT_TRUE(programs);
  m.component->programs = std::move(*programs);
  auto bytes = m.component->GetState();
  ASSERT_TRUE(bytes);
  // "VELMOR", version 2, one entry (id 100, value 0.0), no custom block.
  const std::vector<uint8_t> want = {'V', 'E', 'L', 'M', 'O', 'R', 2, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 0,
                                     0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0};
  // 30 bytes, little-endian: 6 of magic, 4 of version, 4 of count, 4 of id, 8 of value, and 4
  // zeros for the absent custom block.
  EXPECT_EQ(*bytes, want);

  // A pending selection survives a failed load and goes with a good one.
  m.component->programs->setProcessingMark();
  ASSERT_TRUE(m.component->programs->selectFromController(1.0));
  std::vector<uint8_t> bad = want;
  // Breaks the first magic byte, so the load fails at the header.
  bad[0] = 'X';
  const base::Status st = m.component->SetState(bad);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "set component state: invalid state format: bad magic header");
  EXPECT_EQ(m.component->programs->selection.load(), kProcessingMark | 3u);
  ASSERT_TRUE(m.component->SetState(want));
  // A good load drops the pending 3 but keeps the processing mark, which shares the same word.
  EXPECT_EQ(m.component->programs->selection.load(), kProcessingMark);
}

TEST(ComponentStateTest, WithoutRegistry) {
  Made<> m;
  m.processor->noRegistry = true;
  EXPECT_EQ(m.component->GetState().error().Message(), "get component state: processor has no parameter registry");
  // Even empty input reports the missing registry, so that check comes before the bytes are
  // parsed.
  EXPECT_EQ(m.component->SetState({}).error().Message(), "set component state: processor has no parameter registry");
  EXPECT_EQ(m.component->GetParameterCount(), 0);
  EXPECT_EQ(m.component->NormalizedParamToPlain(1, 0.25), 0.25);
}

TEST(ComponentParameterTest, SetParamNormalizedClampsAndNotifies) {
  Made<RichProcessor> m;
  testutil::AddParameter(*m.processor->registry, 1, "Gain");
  struct Case {
    double set;
    double stored;
  };
  // Order matters: NaN and infinity store nothing, so they read back the 0.0 left by the case
  // before. A clamped infinity would give 1.0.
  const Case cases[] = {{0.5, 0.5}, {1.5, 1.0}, {-0.25, 0.0}, {-0.0, 0.0}, {NAN, 0.0}, {INFINITY, 0.0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(m.component->SetParamNormalized(1, c.set)) << c.set;
    EXPECT_EQ(m.component->GetParamNormalized(1), c.stored) << c.set;
    // Needed because -0.0 compares equal to 0.0 and would pass the check above.
    EXPECT_FALSE(std::signbit(m.component->GetParamNormalized(1)));
  }
  // Six sets give four notices; -0.0 is reported although the stored value was already 0.0.
  EXPECT_EQ(m.processor->controllerChanges.size(), 4u);  // non-finite values are ignored
  EXPECT_EQ(m.processor->controllerChanges[1], (std::pair<uint32_t, double>{1, 1.0}));
  // An unknown id is an error when set, but reads as 0.0 and converts to the same number.
  EXPECT_TRUE(m.component->SetParamNormalized(2, 0.5).error().Is(vst3::ErrInvalidArgument));
  EXPECT_EQ(m.component->GetParamNormalized(2), 0.0);
  EXPECT_EQ(m.component->PlainParamToNormalized(2, 7.0), 7.0);
}

TEST(ComponentParameterTest, InfoTextAndConversions) {
  Made<> m;
  // Four steps give plain values 0 to 4, so 0.5 reads "2" and "3" parses to 0.75.
  testutil::AddParameter(*m.processor->registry, 9, "Steps", 4);
  auto info = m.component->GetParameterInfo(0);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ID, 9u);
  EXPECT_EQ(info->Title, "Steps");
  EXPECT_EQ(info->StepCount, 4);
  EXPECT_EQ(info->Flags, 1);
  EXPECT_FALSE(m.component->GetParameterInfo(-1));
  EXPECT_FALSE(m.component->GetParameterInfo(1));
  EXPECT_EQ(*m.component->GetParamStringByValue(9, 0.5), "2");
  EXPECT_EQ(*m.component->GetParamValueByString(9, "3"), 0.75);
  EXPECT_FALSE(m.component->GetParamValueByString(9, "three"));
  EXPECT_FALSE(m.component->GetParamStringByValue(10, 0.5));
  // 0.375 times 4 is 1.5, which rounds up to step 2.
  EXPECT_EQ(m.component->NormalizedParamToPlain(9, 0.375), 2.0);
  EXPECT_EQ(m.component->PlainParamToNormalized(9, 1.0), 0.25);
}

TEST(ComponentTraceTest, ObserverSeesTracedCalls) {
  Made<RichProcessor> m;
  ASSERT_TRUE(m.component->SetActive(true));
  (void)m.component->GetBusInfo(0, 1, 0);
  (void)m.component->ActivateBus(0, 1, 0, true);
  (void)m.component->GetParamNormalized(100);
  // Guards the indexing below; entry 0 is the SetActive call.
  ASSERT_GE(m.processor->observedCalls.size(), 4u);
  const HostCall& bus = m.processor->observedCalls[1];
  EXPECT_EQ(bus.Method, "IComponent.getBusInfo");
  EXPECT_EQ(bus.Int[1], 1);
  // The on/off state of ActivateBus travels in the float slot, as 1.0 for true.
  EXPECT_EQ(m.processor->observedCalls[2].Float, 1.0);
  EXPECT_EQ(m.processor->observed.back(), "IEditController.getParamNormalized");
}

TEST(ComponentAudioTest, ProcessingSwitchAndSampleSizes) {
  Made<RichProcessor> m;
  EXPECT_TRUE(m.component->CanProcessSampleSize(0));
  EXPECT_TRUE(m.component->CanProcessSampleSize(1).error().Is(vst3::ErrNotImplemented));
  vst3::Steinberg_Vst_ProcessData data{};
  // Processing before a set-up succeeds without running the processor, whereas null data or an
  // unsupported sample size is an error.
  EXPECT_TRUE(m.component->Process(&data));  // not set up: nothing runs
  EXPECT_FALSE(m.component->Process(nullptr));
  data.symbolicSampleSize = 1;
  EXPECT_FALSE(m.component->Process(&data));
  EXPECT_FALSE(m.component->SetupProcessing(nullptr));
  // A set-up without a block size is refused before anything changes.
  const ProcessSetup setup{.ProcessMode = 0, .SymbolicSampleSize = 0, .MaxSamplesPerBlock = 0, .SampleRate = 44100};
  EXPECT_FALSE(m.component->SetupProcessing(&setup));
  EXPECT_EQ(m.component->maxBlockSize, 8192);
  EXPECT_NE(m.processor->lastSampleRate, 44100);
  EXPECT_EQ(m.component->sampleRateBits.load(), 0u);

  // A switch-on that the processor refuses leaves processing off.
  const ProcessSetup good{.ProcessMode = 0, .SymbolicSampleSize = 0, .MaxSamplesPerBlock = 64, .SampleRate = 44100};
  ASSERT_TRUE(m.component->SetupProcessing(&good));
  ASSERT_TRUE(m.component->SetActive(true));
  // Has to follow the activation, which would otherwise clear the stopped flag again.
  ASSERT_TRUE(m.component->SetProcessing(false));
  m.processor->hook = [](std::string_view method) -> base::Status {
    if (method == "SetProcessing(true)") return base::Unexpected(base::Error::New("refused"));
    return base::OkStatus();
  };
  EXPECT_FALSE(m.component->SetProcessing(true));
  data.symbolicSampleSize = 0;
  // The call still succeeds while processing is off; the processor is just not run.
  ASSERT_TRUE(m.component->Process(&data));
  EXPECT_NE(m.processor->calls.back(), "ProcessAudio");
  m.processor->hook = nullptr;
  EXPECT_TRUE(m.component->SetProcessing(true));
  ASSERT_TRUE(m.component->Process(&data));
  // The block has zero samples, yet it reaches the processor once processing is on.
  EXPECT_EQ(m.processor->calls.back(), "ProcessAudio");
}

}  // namespace
}  // namespace velmor::plugin
