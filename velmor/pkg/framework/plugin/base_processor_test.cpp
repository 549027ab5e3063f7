/*
 * Tests the base processor through its public calls alone, with a fresh one for each test. They
 * cover the default and the given bus layout, the answers when no callback is installed, and the
 * pointers it hands out across a move. Where callbacks are installed, they write to lists or
 * counters of the test, so that the order of storing, resetting and calling back can be compared
 * afterwards.
 */
#include "velmor/pkg/framework/plugin/base_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmor/pkg/framework/param/param.h"

namespace velmor::framework::plugin {
namespace {

// Two distinct sentinels: matching with Is shows that the status returned carries the callback's
// own error rather than some other failure.
inline constexpr base::Sentinel kInitFailed{"init failed"};
inline constexpr base::Sentinel kActiveFailed{"active failed"};

TEST(BaseProcessorTest, DefaultsToStereo) {
  BaseProcessor p = NewBaseProcessor();
  bus::Configuration* buses = p.GetBuses();
  ASSERT_NE(buses, nullptr);
  std::span<const bus::Info> audio = buses->busesFor(bus::MediaType::kAudio);
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[0].Name, "Stereo In");
  EXPECT_EQ(audio[0].Direction, bus::Direction::kInput);
  EXPECT_EQ(audio[0].ChannelCount, 2);
  EXPECT_TRUE(audio[0].Active());
  EXPECT_EQ(audio[1].Name, "Stereo Out");
  EXPECT_EQ(audio[1].Direction, bus::Direction::kOutput);
  EXPECT_EQ(audio[1].ChannelCount, 2);
  EXPECT_TRUE(audio[1].Active());
  EXPECT_TRUE(buses->busesFor(bus::MediaType::kEvent).empty());
}

TEST(BaseProcessorTest, KeepsTheGivenConfiguration) {
  bus::Configuration quad =
      bus::NewBuilder().WithQuadInput("Quad In").WithStereoOutput("Stereo Out").MustBuild();
  // The parameter is taken by value, so passing the named object copies it and quad stays usable
  // for the comparison below.
  BaseProcessor p = NewBaseProcessor(quad);
  EXPECT_EQ(p.GetBuses()->GetBusInfo(bus::MediaType::kAudio, bus::Direction::kInput, 0)->Name,
            "Quad In");
  // The processor's buses share their live flags with the configuration given.
  ASSERT_TRUE(
      p.GetBuses()->SetBusActive(bus::MediaType::kAudio, bus::Direction::kInput, 0, false));
  EXPECT_FALSE(quad.busesFor(bus::MediaType::kAudio)[0].Active());
}

TEST(BaseProcessorTest, DefaultAnswers) {
  BaseProcessor p = NewBaseProcessor();
  EXPECT_EQ(p.GetLatencySamples(), 0);
  EXPECT_EQ(p.GetTailSamples(), 0);
  ASSERT_NE(p.GetParameters(), nullptr);
  EXPECT_EQ(p.GetParameters()->Count(), 0);
  EXPECT_EQ(p.GetParameters(), p.GetParameters());
  EXPECT_EQ(p.SampleRate(), 0);
  // No callback is installed here, so both directions succeed without anything to run.
  EXPECT_TRUE(p.SetActive(true).has_value());
  EXPECT_TRUE(p.SetActive(false).has_value());
  EXPECT_TRUE(p.Initialize(44100, 512).has_value());
  EXPECT_EQ(p.SampleRate(), 44100);
  // No range check on the rate.
  EXPECT_TRUE(p.Initialize(-1, 0).has_value());
  EXPECT_EQ(p.SampleRate(), -1);
}

TEST(BaseProcessorTest, PointersSurviveAMove) {
  BaseProcessor p = NewBaseProcessor();
  // Taken before the move on purpose. Both objects sit behind a unique_ptr, so the move hands over
  // ownership while their addresses stay the same.
  param::Registry* reg = p.GetParameters();
  bus::Configuration* buses = p.GetBuses();
  ASSERT_TRUE(reg->Add(param::New(1, "Gain").Build()));
  BaseProcessor moved = std::move(p);
  EXPECT_EQ(moved.GetParameters(), reg);
  EXPECT_EQ(moved.GetBuses(), buses);
  EXPECT_EQ(moved.GetParameters()->Count(), 1);
}

TEST(BaseProcessorTest, InitializeRecordsRateThenRunsCallback) {
  BaseProcessor p = NewBaseProcessor();
  std::vector<std::string> calls;
  // The callback holds p by reference and reads SampleRate from inside the call. This shows that
  // the new rate is stored before the callback runs; stored afterwards, the first entry would end
  // in "seen 0".
  p.onInitialize = [&](double rate, int32_t block) -> base::Status {
    calls.push_back("init " + std::to_string(static_cast<int>(rate)) + " " +
                    std::to_string(block) + " seen " +
                    std::to_string(static_cast<int>(p.SampleRate())));
    if (block < 0) return base::Unexpected(kInitFailed);
    return base::OkStatus();
  };
  EXPECT_TRUE(p.Initialize(48000, 8192).has_value());
  base::Status failed = p.Initialize(96000, -1);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().Is(kInitFailed));
  EXPECT_EQ(p.SampleRate(), 96000);  // stored even when the callback fails
  EXPECT_EQ(calls, (std::vector<std::string>{"init 48000 8192 seen 48000",
                                             "init 96000 -1 seen 96000"}));
}

TEST(BaseProcessorTest, SetActiveRunsResetBeforeCallbackOnlyWhenDeactivating) {
  BaseProcessor p = NewBaseProcessor();
  std::vector<std::string> calls;
  p.onReset = [&] { calls.push_back("reset"); };
  p.onSetActive = [&](bool active) -> base::Status {
    calls.push_back(active ? "active true" : "active false");
    // Fails on deactivation only, so the error must come through SetActive although onReset has
    // already run by then.
    if (!active) return base::Unexpected(kActiveFailed);
    return base::OkStatus();
  };
  EXPECT_TRUE(p.SetActive(true).has_value());
  base::Status st = p.SetActive(false);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Is(kActiveFailed));
  EXPECT_EQ(calls, (std::vector<std::string>{"active true", "reset", "active false"}));
}

TEST(BaseProcessorTest, ResetAloneRunsOnDeactivation) {
  BaseProcessor p = NewBaseProcessor();
  int resets = 0;
  p.onReset = [&] { ++resets; };
  EXPECT_TRUE(p.SetActive(true).has_value());
  // Activation must not reset; only the later deactivation brings the counter to 1.
  EXPECT_EQ(resets, 0);
  EXPECT_TRUE(p.SetActive(false).has_value());
  EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace velmor::framework::plugin
