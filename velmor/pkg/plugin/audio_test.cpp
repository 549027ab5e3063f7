// The component's audio path below the tables: set-up and the guards of the
// process call. The host-facing behaviour is tested through the tables in
// velmor/bridge.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <functional>
#include <memory>

#include "base/fault.h"
#include "velmor/pkg/plugin/component.h"
#include "velmor/pkg/plugin/view.h"
#include "velmor/pkg/vst3/stream.h"
#include "velmor/testutil/product.h"

namespace velmor::plugin {
namespace {

using testutil::TestProcessor;

// newComponent takes ownership of the processor, so the raw pointer kept beside it is usable only
// while c lives. The stages build on each other: what an earlier one switched on stays on, and
// each new step supplies one more condition for ProcessAudio to run.
TEST(ComponentAudioPathTest, GuardsOfTheProcessCall) {
  auto p = std::make_unique<TestProcessor>();
  TestProcessor* processor = p.get();
  std::unique_ptr<componentImpl> c = newComponent(std::move(p));
  vst3::Steinberg_Vst_ProcessData data{};

  auto nil = c->Process(nullptr);
  ASSERT_FALSE(nil);
  EXPECT_TRUE(nil.error().Is(ErrNilProcessData));
  EXPECT_EQ(nil.error().Message(), "process: nil process data");

  // Processing is on but nothing has been set up yet, so the refusal of 64-bit samples does not
  // depend on an earlier set-up.
  ASSERT_TRUE(c->SetProcessing(true));
  data.symbolicSampleSize = vst3::kSample64;
  auto wide = c->Process(&data);
  ASSERT_FALSE(wide);
  EXPECT_TRUE(wide.error().Is(ErrUnsupportedSampleSize));
  EXPECT_EQ(wide.error().Message(), "process: host requested an unsupported sample size");

  // A new component already has a context, so it must be taken out to reach this error. The
  // message concerns the missing context, not a missing SetupProcessing call: with the context
  // back, Process succeeds before any set-up.
  process::Context* ctx = c->processCtx.exchange(nullptr);
  data.symbolicSampleSize = vst3::kSample32;
  auto unset = c->Process(&data);
  ASSERT_FALSE(unset);
  EXPECT_EQ(unset.error().Message(), "process: processing not set up");
  c->processCtx.store(ctx);

  // Neither set up nor active: the processor does not run.
  ASSERT_TRUE(c->Process(&data));
  for (const std::string& call : processor->calls) EXPECT_NE(call, "ProcessAudio");
  const ProcessSetup setup{.ProcessMode = 0, .SymbolicSampleSize = 0, .MaxSamplesPerBlock = 64, .SampleRate = 48000};
  ASSERT_TRUE(c->SetupProcessing(&setup));
  ASSERT_TRUE(c->Process(&data));
  // Set-up alone is not enough. Processing has been on since the start of the test, so SetActive
  // is the one condition left.
  for (const std::string& call : processor->calls) EXPECT_NE(call, "ProcessAudio");
  ASSERT_TRUE(c->SetActive(true));
  ASSERT_TRUE(c->Process(&data));
  EXPECT_EQ(processor->calls.back(), "ProcessAudio");

  // Terminated (the processor may have let go of its resources): it does
  // not run again, whatever the host calls, until initialize.
  ASSERT_TRUE(c->Terminate());
  // The whole restart sequence except Initialize. Each call succeeds, which leaves termination as
  // the only thing that holds the processor back.
  ASSERT_TRUE(c->SetActive(false));
  ASSERT_TRUE(c->SetupProcessing(&setup));
  ASSERT_TRUE(c->SetActive(true));
  ASSERT_TRUE(c->SetProcessing(true));
  // The log still holds ProcessAudio from the run before Terminate, which would fail the loop
  // below.
  processor->calls.clear();
  ASSERT_TRUE(c->Process(&data));
  for (const std::string& call : processor->calls) EXPECT_NE(call, "ProcessAudio");
  // Initialize is enough by itself: the set-up, active and processing states given after Terminate
  // still count.
  ASSERT_TRUE(c->Initialize(nullptr));
  ASSERT_TRUE(c->Process(&data));
  EXPECT_EQ(processor->calls.back(), "ProcessAudio");

  auto noSetup = c->SetupProcessing(nullptr);
  ASSERT_FALSE(noSetup);
  EXPECT_EQ(noSetup.error().Message(), "setup processing: nil process setup");
}

// The quad and stereo inputs make 4 + 2 = 6 input channels on two buses; the single output bus has
// 2 channels.
TEST(ComponentAudioPathTest, SetupBuildsBusViewsAndPieceLists) {
  auto p = std::make_unique<TestProcessor>(
      bus::NewBuilder().WithQuadInput("Quad In").WithStereoInput("Side").WithStereoOutput("Out").MustBuild());
  std::unique_ptr<componentImpl> c = newComponent(std::move(p));
  const ProcessSetup setup{.ProcessMode = 0, .SymbolicSampleSize = 0, .MaxSamplesPerBlock = 256, .SampleRate = 48000};
  ASSERT_TRUE(c->SetupProcessing(&setup));
  process::Context* ctx = c->processCtx.load();
  ASSERT_NE(ctx->Buses, nullptr);
  EXPECT_EQ(ctx->Buses->Ctx, ctx);
  ASSERT_EQ(ctx->Buses->InputBuses.size(), 2u);
  ASSERT_EQ(ctx->Buses->OutputBuses.size(), 1u);
  EXPECT_EQ(ctx->Buses->InputBuses[1].BusInfo.Name, "Side");
  // Set-up makes the bus views but gives them no channels yet.
  EXPECT_TRUE(ctx->Buses->InputBuses[0].Channels.empty());
  // Capacity is checked, not size: set-up reserves room for all six input channels, so filling the
  // list up to that number needs no allocation.
  EXPECT_GE(ctx->Input.capacity(), 6u);
  EXPECT_GE(c->chunkInput.capacity(), 6u);
  EXPECT_GE(c->chunkOutput.capacity(), 2u);
  EXPECT_EQ(c->chunkInputBuses.size(), 2u);
  EXPECT_EQ(ctx->WorkBuffer().size(), 256u);
  EXPECT_FALSE(c->noteOutputBus.has_value());  // no event output bus
  // The rate is kept as the bit pattern of a double in an integer atomic, so a plain integer 48000
  // would not match.
  EXPECT_EQ(c->sampleRateBits.load(), std::bit_cast<uint64_t>(48000.0));
}

TEST(ComponentAudioPathTest, AbsurdBlockSizesAreRefused) {
  std::unique_ptr<componentImpl> c = newComponent(std::make_unique<TestProcessor>());
  const ProcessSetup setup{.ProcessMode = 0, .SymbolicSampleSize = 0,
                           .MaxSamplesPerBlock = kMaxSetupBlockSize + 1, .SampleRate = 44100};
  auto st = c->SetupProcessing(&setup);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Is(vst3::ErrInvalidArgument));
  // A refused set-up leaves no trace: the block size is still the default and the rate bits are
  // still 0.
  EXPECT_EQ(c->maxBlockSize, kDefaultMaxBlockSize);
  EXPECT_EQ(c->sampleRateBits.load(), 0u);
}

TEST(TimerIntervalTest, RoundedUpToWholeMilliseconds) {
  using namespace std::chrono_literals;
  // 1.5 ms rounds up to 2, and 1 ns gives 1 rather than an interval of 0.
  EXPECT_EQ(timerMilliseconds(1500us), 2u);
  EXPECT_EQ(timerMilliseconds(1ns), 1u);
  EXPECT_EQ(timerMilliseconds(1ms), 1u);
  EXPECT_EQ(timerMilliseconds(1000001ns), 2u);
  EXPECT_EQ(timerMilliseconds(16ms), 16u);
  // 9223372036854775807 ns is 9223372036854.775807 ms, rounded up to ...855. Adding 999999 before
  // dividing would overflow a signed 64-bit count, so the rounding has to work without that.
  EXPECT_EQ(timerMilliseconds(std::chrono::nanoseconds::max()), 9223372036855u);
}

TEST(ViewHandleTest, DeletedHandlesAreFaults) {
  auto tick = std::make_shared<std::function<void()>>([] {});
  const uintptr_t handle = registerTick(tick);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(lookupTick(handle), tick);
  // A live handle of the wrong kind faults just as a deleted one does.
  EXPECT_THROW(lookupView(handle), base::Fault);  // not a view
  deleteHandle(handle);
  EXPECT_THROW(lookupTick(handle), base::Fault);
  deleteHandle(handle);  // nothing
  const uintptr_t next = registerTick(tick);
  // Because numbers only grow here, a stale handle cannot reach an object registered later.
  EXPECT_GT(next, handle);  // never reused
  deleteHandle(next);
}

}  // namespace
}  // namespace velmor::plugin
