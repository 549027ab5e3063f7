// The audio path as a host drives it: set-up, the processing switch and
// process calls through the VST 3 tables of an in-process instance, with the
// host's own parameter-change and event lists, and a processor that records
// what every ProcessAudio call saw.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "velmor/pkg/plugin/component.h"
#include "velmor/pkg/plugin/plugin.h"
#include "velmor/pkg/plugin/table.h"
#include "velmor/pkg/vst3/vst3.h"
#include "velmor/testutil/capture.h"
#include "velmor/testutil/host.h"
#include "velmor/testutil/instance.h"
#include "velmor/testutil/product.h"

namespace velmor::bridge {
namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)
using testutil::Block;
using testutil::HostEventList;
using testutil::HostParameterChanges;
using testutil::RecordingProcessor;
using testutil::RichProcessor;
using testutil::TestInstance;
using testutil::TestPlugin;
namespace vplugin = velmor::plugin;
namespace vbus = velmor::framework::bus;
namespace midi = velmor::midi;

using Piece = RecordingProcessor::Piece;

// Two parameters, 1 "Gain" and 2 "Mix", both watched.
struct AudioProduct {
  // Both factories run when an instance is created, not here, so a test has to assign buses and
  // setup before it constructs its TestInstance. The recording factory captures this, so the
  // AudioProduct has to stay where it is and outlive each creation of a recording processor.
  AudioProduct() {
    recording = std::make_shared<TestPlugin>("velmor.test.recording", "Test Recording", [this] {
      auto p = std::make_unique<RecordingProcessor>(buses ? buses() : testutil::NoteBuses());
      testutil::AddParameter(*p->registry, 1, "Gain");
      testutil::AddParameter(*p->registry, 2, "Mix");
      // Piece::values follows this order, so the checks below read it as gain first, then mix.
      p->watched = {1, 2};
      // Runs last, after the parameters and the watch list are in place, so a test's setup can
      // build on them or replace them.
      if (setup) setup(*p);
      return p;
    });
    programs = std::make_shared<TestPlugin>("velmor.test.programs", "Test Programs", [] {
      auto p = std::make_unique<RichProcessor>();
      testutil::AddParameter(*p->registry, 1, "Gain");
      return p;
    });
    EXPECT_TRUE(vplugin::RegisterClasses({recording, programs}));
  }
  // Borrowed pointer to the processor of the recording class. The tests call it after constructing
  // the TestInstance, and because each product makes one recording instance it names that
  // instance's processor.
  RecordingProcessor* processor() const { return recording->lastAs<RecordingProcessor>(); }

  std::shared_ptr<TestPlugin> recording, programs;
  // Bus layout for the recording processor; left empty, the factory falls back to
  // testutil::NoteBuses().
  std::function<vbus::Configuration()> buses;
  std::function<void(RecordingProcessor&)> setup;
};

// The component behind an instance (to look at what the host cannot see).
vplugin::componentImpl* ComponentOf(const TestInstance& i) { return vplugin::implOf(vplugin::lookupComponent(i.id)); }

// Works out where a piece begins from the address of its first input channel, which holds because
// pieces point straight into the host's buffers instead of into copies. Gives -1 when the piece
// saw no input channel, so a lost input cannot pass for a piece starting at 0. Only meaningful
// while the first channel seen belongs to input bus 0.
int64_t StartOf(const Piece& piece, Block& block) {
  return piece.input.empty() ? -1 : piece.input[0] - block.In(0, 0);
}

// ---------------------------------------------------------------------------
// Sample-accurate parameter changes

TEST(BridgeProcessTest, BlockIsCutAtChangeOffsets) {
  // Changes at 100 (both parameters) and 300 cut the 512 samples into [0, 100), [100, 300) and
  // [300, 512). The two changes at 100 share one cut, so there are three pieces and not four.
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  RecordingProcessor* p = product.processor();
  // Read before the call, because the first piece must still see the old gain and the call itself
  // moves it.
  const double gainBefore = i.et().getParamNormalized(i.e, 1);

  Block block({2}, {2}, 512);
  block.context.state = kPlaying | kTempoValid | kProjectTimeMusicValid | kContTimeValid;
  block.context.tempo = 120;
  // The two sample positions start at different values, so mixing up project time and continuous
  // time would show in the checks below.
  block.context.projectTimeSamples = 1000;
  block.context.projectTimeMusic = 4.0;
  block.context.continousTimeSamples = 2000;
  block.data.processContext = &block.context;
  HostParameterChanges changes;
  changes.Add(1, {{300, 0.75}, {100, 0.25}});  // points out of order
  changes.Add(2, {{100, 0.5}});
  block.data.inputParameterChanges = changes.get();
  HostEventList events;
  // Each note lies 50 samples into its own piece (50 - 0, 150 - 100, 350 - 300), so each of the
  // pieces must report offset 50. An offset left relative to the block would show as 150 or 350.
  events.events = {testutil::NoteOn(50, 0, 60, 1.0f), testutil::NoteOn(150, 0, 62, 1.0f),
                   testutil::NoteOff(350, 0, 60, 0.0f)};
  block.data.inputEvents = events.get();

  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  ASSERT_EQ(p->pieces.size(), 3u);
  struct Want {
    int64_t start, length;
    double gain, mix;
    midi::EventType type;
    uint8_t note;
  };
  // Gain takes 0.25 at 100 and 0.75 at 300; mix changes once, at 100, and keeps 0.5 in the last
  // piece although nothing is set there.
  const Want want[] = {
      {0, 100, gainBefore, 0.0, midi::EventType::NoteOn, 60},
      {100, 200, 0.25, 0.5, midi::EventType::NoteOn, 62},
      {300, 212, 0.75, 0.5, midi::EventType::NoteOff, 60},
  };
  for (size_t k = 0; k < 3; ++k) {
    const Piece& piece = p->pieces[k];
    const Want& w = want[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(piece.numSamples, w.length);
    EXPECT_EQ(piece.sampleRate, 48000);
    ASSERT_EQ(piece.input.size(), 2u);
    ASSERT_EQ(piece.output.size(), 2u);
    for (size_t ch = 0; ch < 2; ++ch) {
      // Pointer equality, not sample equality: a piece is the host's own buffer moved forward by
      // its start, with no copy in between.
      EXPECT_EQ(piece.input[ch], block.In(0, ch) + w.start);
      EXPECT_EQ(piece.output[ch], block.Out(0, ch) + w.start);
      EXPECT_EQ(piece.inputLengths[ch], static_cast<size_t>(w.length));
      EXPECT_EQ(piece.outputLengths[ch], static_cast<size_t>(w.length));
    }
    EXPECT_EQ(piece.inputBuses, std::vector<size_t>{2});
    EXPECT_EQ(piece.outputBuses, std::vector<size_t>{2});
    ASSERT_EQ(piece.events.size(), 1u);
    EXPECT_EQ(piece.events[0].Offset, 50);
    EXPECT_EQ(piece.events[0].Type, w.type);
    EXPECT_EQ(piece.events[0].Data1, w.note);
    EXPECT_EQ(piece.values, (std::vector<double>{w.gain, w.mix}));
    // The count covers the whole block (two gain points and one mix point), so each piece reports
    // 3 and not just the changes at its own start.
    EXPECT_EQ(piece.changes, 3);
    EXPECT_TRUE(piece.transport.IsPlaying);
    EXPECT_EQ(piece.transport.ProjectTimeSamples, 1000 + w.start);
    EXPECT_EQ(piece.transport.ContinuousTimeSamples, 2000 + w.start);
    // 120 beats per minute at 48000 Hz: 24000 samples per quarter note.
    EXPECT_DOUBLE_EQ(piece.transport.ProjectTimeMusic, 4.0 + static_cast<double>(w.start) / 24000.0);
  }
  // piecesBefore tells when a change was applied: 1 means after the first piece had run and before
  // the second. The two changes at offset 100 keep the order of the host's queues, parameter 1
  // before parameter 2.
  ASSERT_EQ(p->automation.size(), 3u);
  EXPECT_EQ(p->automation[0].id, 1u);
  EXPECT_EQ(p->automation[0].value, 0.25);
  EXPECT_EQ(p->automation[0].piecesBefore, 1u);
  EXPECT_EQ(p->automation[1].id, 2u);
  EXPECT_EQ(p->automation[1].piecesBefore, 1u);
  EXPECT_EQ(p->automation[2].id, 1u);
  EXPECT_EQ(p->automation[2].value, 0.75);
  EXPECT_EQ(p->automation[2].piecesBefore, 2u);
  // The controller ends on the value latest in time, 0.75 at 300, although the host listed that
  // point first.
  EXPECT_EQ(i.et().getParamNormalized(i.e, 1), 0.75);

  // After the block the context holds the whole block again.
  vplugin::process::Context* ctx = ComponentOf(i)->processCtx.load();
  EXPECT_EQ(ctx->NumSamples(), 512);
  ASSERT_EQ(ctx->Input.size(), 2u);
  EXPECT_EQ(ctx->Input[0].data(), block.In(0, 0));
  EXPECT_EQ(ctx->Input[0].size(), 512u);
  EXPECT_EQ(ctx->Buses->InputBuses[0].Channels.size(), 2u);
  EXPECT_EQ(ctx->Buses->OutputBuses[0].Channels[1].size(), 512u);
  EXPECT_EQ(ctx->Transport.ProjectTimeSamples, 1000);
  EXPECT_TRUE(block.GuardsIntact());
}

// One list of offsets for parameter 1 in a block of 512 samples, with the pieces it must give and
// the order in which the points must take effect.
struct OffsetCase {
  const char* name;
  std::vector<int32_t> offsets;                     // host order, one queue
  std::vector<std::pair<int64_t, int64_t>> pieces;  // (start, length)
  // Applied changes in order: (index into offsets, pieces processed before).
  std::vector<std::pair<size_t, size_t>> applied;
};

class BridgeChangeOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(BridgeChangeOffsetTest, PiecesAndApplicationOrder) {
  const OffsetCase& c = GetParam();
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  RecordingProcessor* p = product.processor();
  Block block({2}, {2}, 512);
  HostParameterChanges changes;
  std::vector<std::pair<int32_t, double>> points;
  // Point k gets the value (k + 1) / 16, which a double holds exactly and which differs for each
  // point, so the value seen later tells which point was applied. Point 0 carries 0.0625, point 2
  // carries 0.1875.
  for (size_t k = 0; k < c.offsets.size(); ++k) points.emplace_back(c.offsets[k], static_cast<double>(k + 1) / 16);
  changes.Add(1, points);
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);

  ASSERT_EQ(p->pieces.size(), c.pieces.size());
  for (size_t k = 0; k < c.pieces.size(); ++k) {
    EXPECT_EQ(StartOf(p->pieces[k], block), c.pieces[k].first) << k;
    EXPECT_EQ(p->pieces[k].numSamples, c.pieces[k].second) << k;
  }
  ASSERT_EQ(p->automation.size(), c.applied.size());
  for (size_t k = 0; k < c.applied.size(); ++k) {
    // Turns the expected index back into its value: index 1 must show up as 2 / 16 = 0.125.
    EXPECT_EQ(p->automation[k].value, static_cast<double>(c.applied[k].first + 1) / 16) << k;
    EXPECT_EQ(p->automation[k].piecesBefore, c.applied[k].second) << k;
  }
}

// Offsets at or below 0 apply before the first piece without a cut; offsets of 512 or more apply
// after the last piece and are not lost. Offset 511 still cuts and leaves a piece of one sample.
// In "Mixed", {512, -1, 200} gives index 1 before any piece, index 2 after one and index 0 after
// two. Equal offsets keep the host's order, as "UnsortedStable" shows with indices 1, 2, 0.
INSTANTIATE_TEST_SUITE_P(
    Offsets, BridgeChangeOffsetTest,
    testing::Values(
        OffsetCase{"SharedOffset", {0, 100, 100, 300}, {{0, 100}, {100, 200}, {300, 212}},
                   {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        OffsetCase{"BeyondTheBlock", {600, 700}, {{0, 512}}, {{0, 1}, {1, 1}}},
        OffsetCase{"Negative", {-5}, {{0, 512}}, {{0, 0}}},
        OffsetCase{"AtTheBlockEnd", {512}, {{0, 512}}, {{0, 1}}},
        OffsetCase{"AtZero", {0}, {{0, 512}}, {{0, 0}}},
        OffsetCase{"LastSample", {511}, {{0, 511}, {511, 1}}, {{0, 1}}},
        OffsetCase{"UnsortedStable", {300, 100, 100}, {{0, 100}, {100, 200}, {300, 212}},
                   {{1, 1}, {2, 1}, {0, 2}}},
        OffsetCase{"Mixed", {512, -1, 200}, {{0, 200}, {200, 312}}, {{1, 0}, {2, 1}, {0, 2}}}),
    [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

// Feeds a list that mixes usable points with null queues, unreadable points, false counts, a NaN
// and an unknown identifier. The unusable ones are passed over one at a time, and the rest of the
// list still takes effect.
TEST(BridgeProcessTest, HostPointsAndValuesAreUntrusted) {
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  RecordingProcessor* p = product.processor();
  // Gives Mix a value other than 0.0, so the checks can tell that the NaN at offset 30 left it
  // alone: it must still read 0.5 in each piece.
  ASSERT_EQ(i.et().setParamNormalized(i.e, 2, 0.5), kResultOk);
  const double gainBefore = i.et().getParamNormalized(i.e, 1);
  Block block({2}, {2}, 64);
  HostParameterChanges changes;
  changes.Add(1, {{10, 0.125}});  // handed out as a null queue
  // Of the four points claimed only point 0, at offset 5, can be read, so 0.875 at offset 20 must
  // neither cut the block nor be applied.
  auto& partly = changes.Add(1, {{5, 0.25}, {20, 0.875}});
  partly.failing = {1};      // point 1 cannot be read
  partly.claimedCount = 4;   // points 2 and 3 do not exist
  changes.Add(2, {{30, std::numeric_limits<double>::quiet_NaN()}});
  changes.Add(99, {{30, 0.5}});  // not registered
  changes.Add(1, {{40, 1.5}});   // out of range
  // A negative count yields no points, so neither a cut at 50 nor the value 0.875 may appear.
  changes.Add(1, {{50, 0.875}}).claimedCount = -3;
  changes.nullQueues = {0};
  changes.claimedCount = 9;  // queues 6 to 8 do not exist
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);

  // Readable: 1@5 0.25, 2@30 NaN, 99@30 0.5, 1@40 1.5.
  ASSERT_EQ(p->pieces.size(), 4u);
  // The block is cut at 5, 30 and 40. Offset 30 makes a piece although neither of its changes
  // alters a value: the NaN and the unregistered identifier still count as changes. At 40 the 1.5
  // arrives clamped to 1.0.
  const std::pair<int64_t, std::vector<double>> want[] = {
      {0, {gainBefore, 0.5}}, {5, {0.25, 0.5}}, {30, {0.25, 0.5}}, {40, {1.0, 0.5}}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(StartOf(p->pieces[k], block), want[k].first) << k;
    EXPECT_EQ(p->pieces[k].values, want[k].second) << k;
    EXPECT_EQ(p->pieces[k].changes, 4) << k;
  }
  // Only registered parameters with finite values reach the processor's
  // automation notice, clamped.
  ASSERT_EQ(p->automation.size(), 2u);
  EXPECT_EQ(p->automation[0].value, 0.25);
  EXPECT_EQ(p->automation[1].id, 1u);
  EXPECT_EQ(p->automation[1].value, 1.0);
  EXPECT_EQ(p->automation[1].piecesBefore, 3u);
  EXPECT_TRUE(block.GuardsIntact());
}

// The change table of a set-up for a maximum block of `block` holds
// `entries` entries: with entries + 1 points of one parameter and one of
// another, one point coalesces into the last entry of the first and the
// other is dropped.
struct TableCase {
  // The maximum block size passed to the set-up, which decides the size of the change table; the
  // block processed in the test has 64 samples whatever this says.
  int32_t block;
  int32_t entries;
};

class BridgeChangeTableTest : public testing::TestWithParam<TableCase> {};

// With 128 entries, parameter 1 brings 129 points: 128 fill the table and the last is merged into
// the final entry. Parameter 2 then has no entry of its own to merge into, so its point is
// dropped.
TEST_P(BridgeChangeTableTest, FullTableCoalescesAndDrops) {
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, GetParam().block));
  RecordingProcessor* p = product.processor();
  Block block({2}, {2}, 64);
  HostParameterChanges changes;
  std::vector<std::pair<int32_t, double>> points;
  // Offsets from 1000 up are distinct, so each point needs its own entry, and all lie past the 64
  // samples, so a full table still leaves a single uncut piece.
  for (int32_t k = 0; k <= GetParam().entries; ++k) points.emplace_back(1000 + k, 0.0);
  points.back().second = 0.625;  // lands in the last entry, beyond the block
  changes.Add(1, points);
  // Added after parameter 1, so the table is already full when this point is read, even though its
  // offset is the earliest.
  changes.Add(2, {{0, 0.5}});
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  ASSERT_EQ(p->pieces.size(), 1u);
  EXPECT_EQ(p->pieces[0].changes, GetParam().entries);
  EXPECT_EQ(p->pieces[0].coalesced, 1);
  EXPECT_EQ(p->pieces[0].dropped, 1);
  // The merged entry holds the newest value: 0.625 comes from the very point that had no entry of
  // its own, so the parameter still ends where the host meant it to.
  EXPECT_EQ(i.et().getParamNormalized(i.e, 1), 0.625);
  // The dropped point leaves Mix at its starting value instead of 0.5.
  EXPECT_EQ(i.et().getParamNormalized(i.e, 2), 0.0);
}

// Maximum blocks of 1, 64 and 128 samples all get 128 entries and 512 gets 512, while 100000 gets
// only 16384, so the table does not simply follow the block size at either end.
INSTANTIATE_TEST_SUITE_P(SetupSizes, BridgeChangeTableTest,
                         testing::Values(TableCase{1, 128}, TableCase{64, 128}, TableCase{128, 128},
                                         TableCase{512, 512}, TableCase{100000, 16384}));

TEST(BridgeSetupTest, BlockSizesAndRefusals) {
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(44100, 256));
  RecordingProcessor* p = product.processor();
  EXPECT_EQ(p->lastMaxBlockSize, 256);
  EXPECT_EQ(p->lastSampleRate, 44100);
  ASSERT_EQ(i.at().setProcessing(i.a, 0), kResultOk);

  // What a process call could not honour (no block size, an absurd one,
  // samples other than 32-bit) is refused before anything changes or is
  // allocated: the earlier set-up stays in force.
  vplugin::process::Context* before = ComponentOf(i)->processCtx.load();
  const struct {
    int32_t maxBlock, sampleSize;
  } refused[] = {{0, kSample32},
                 {-1, kSample32},
                 {vplugin::kMaxSetupBlockSize + 1, kSample32},
                 {std::numeric_limits<int32_t>::max(), kSample32},
                 {256, kSample64},
                 {256, 5}};
  // Each refused call asks for 22050 Hz, a rate not in force, so a set-up that was taken over in
  // part would show in the rate checks below.
  for (const auto& r : refused) {
    EXPECT_EQ(i.SetupProcessing(22050, r.maxBlock, r.sampleSize), kResultFalse) << r.maxBlock << " " << r.sampleSize;
  }
  EXPECT_EQ(p->lastSampleRate, 44100);
  EXPECT_EQ(p->lastMaxBlockSize, 256);
  EXPECT_EQ(ComponentOf(i)->maxBlockSize, 256);
  // The component keeps the rate as the bit pattern of a double in an atomic integer, so the
  // expected rate is converted the same way before comparing.
  EXPECT_EQ(ComponentOf(i)->sampleRateBits.load(), std::bit_cast<uint64_t>(44100.0));
  EXPECT_EQ(ComponentOf(i)->processCtx.load(), before);

  // A failing Initialize keeps the context but takes the new rate and size.
  p->hook = [](std::string_view m) -> base::Status {
    if (m == "Initialize") return base::Unexpected(base::Error::New("no"));
    return base::OkStatus();
  };
  EXPECT_EQ(i.SetupProcessing(32000, 1024), kResultFalse);
  p->hook = nullptr;
  EXPECT_EQ(ComponentOf(i)->processCtx.load(), before);
  EXPECT_EQ(ComponentOf(i)->maxBlockSize, 1024);

  ASSERT_EQ(i.at().setProcessing(i.a, 1), kResultOk);
  Block block({2}, {2}, 64);
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  ASSERT_EQ(p->pieces.size(), 1u);
  // Processing goes on after the failed set-up: the kept context still supplies its two channels,
  // and the pieces carry the new 32000 Hz.
  EXPECT_EQ(p->pieces[0].sampleRate, 32000);
  EXPECT_EQ(p->pieces[0].input.size(), 2u);
  EXPECT_EQ(p->capacityAskedWith, 256);  // asked at the successful set-ups only
}

// ---------------------------------------------------------------------------
// Transport

TEST(BridgeProcessTest, TransportAdvancesPerPieceFromTheHostsValues) {
  // At 120 beats per minute and 48000 Hz a quarter note lasts 24000 samples, so the cuts at 24000
  // and 30000 lie 1.0 and 1.25 quarter notes into the block.
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 8192));
  RecordingProcessor* p = product.processor();
  // Far longer than the 8192 samples of the set-up, to bring the cuts a whole quarter note apart;
  // a longer block is passed on as it is.
  Block block({2}, {2}, 48000);
  block.context.state = kPlaying | kTempoValid | kProjectTimeMusicValid | kBarPositionValid | kCycleValid;
  block.context.tempo = 120;
  block.context.projectTimeSamples = 480000;
  block.context.projectTimeMusic = 40.0;
  block.context.barPositionMusic = 36.0;
  block.context.cycleStartMusic = 8.0;
  block.context.cycleEndMusic = 16.0;
  block.data.processContext = &block.context;
  HostParameterChanges changes;
  changes.Add(1, {{24000, 0.5}, {30000, 0.75}});
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  ASSERT_EQ(p->pieces.size(), 3u);
  // 40 + 24000 / 24000 = 41 and 40 + 30000 / 24000 = 41.25. Both are exact in a double, so plain
  // equality is enough. Each piece is worked out from the host's own values, so rounding does not
  // pile up from piece to piece.
  const double music[] = {40.0, 41.0, 41.25};
  const int64_t samples[] = {480000, 504000, 510000};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(p->pieces[k].transport.ProjectTimeMusic, music[k]) << k;
    EXPECT_EQ(p->pieces[k].transport.ProjectTimeSamples, samples[k]) << k;
    // Bar position and cycle are not advanced.
    EXPECT_EQ(p->pieces[k].transport.BarPositionMusic, 36.0) << k;
    EXPECT_EQ(p->pieces[k].transport.CycleEndMusic, 16.0) << k;
  }
  // After the call the context is back at the block's start, not at the position of the last
  // piece.
  EXPECT_EQ(ComponentOf(i)->processCtx.load()->Transport.ProjectTimeMusic, 40.0);

  // Stopped: nothing advances. Without a valid tempo: the musical position
  // stays while the sample position advances.
  struct Case {
    uint32_t state;
    int64_t lastSamples;
    double lastMusic;
  };
  // The first case leaves out kPlaying, so neither position moves. The second plays without
  // kTempoValid: samples reach 480000 + 30000 = 510000, while the musical position stays at 40 for
  // want of a tempo to convert with.
  for (const Case& c : {Case{kTempoValid | kProjectTimeMusicValid, 480000, 40.0},
                        Case{kPlaying | kProjectTimeMusicValid, 510000, 40.0}}) {
    p->pieces.clear();
    block.context.state = c.state;
    ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
    ASSERT_EQ(p->pieces.size(), 3u);
    EXPECT_EQ(p->pieces[2].transport.ProjectTimeSamples, c.lastSamples) << c.state;
    EXPECT_EQ(p->pieces[2].transport.ProjectTimeMusic, c.lastMusic) << c.state;
  }
  // Looks at the second case, the last one run: the host's tempo field still holds 120, but
  // without its flag the processor must see no tempo and a value of 0.
  EXPECT_FALSE(p->pieces[2].transport.HasTempo);
  EXPECT_EQ(p->pieces[2].transport.Tempo, 0);
}

// Host positions can be anything up to the 64-bit limit, and overflow of a signed addition is
// undefined in C++, so the expected results are those of two's-complement wrapping.
TEST(BridgeProcessTest, PositionsNearTheLimitWrapInsteadOfOverflowing) {
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  RecordingProcessor* p = product.processor();
  Block block({2}, {2}, 512);
  block.context.state = kPlaying | kContTimeValid;
  block.context.projectTimeSamples = std::numeric_limits<int64_t>::max();
  block.context.continousTimeSamples = std::numeric_limits<int64_t>::max() - 50;
  block.data.processContext = &block.context;
  HostParameterChanges changes;
  changes.Add(1, {{100, 0.5}});
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  ASSERT_EQ(p->pieces.size(), 2u);
  // The second piece starts at 100: the maximum plus 1 is the minimum, and the remaining 99 steps
  // give min + 99. Continuous time starts 50 lower and so ends 50 lower, at min + 49.
  EXPECT_EQ(p->pieces[1].transport.ProjectTimeSamples, std::numeric_limits<int64_t>::min() + 99);
  EXPECT_EQ(p->pieces[1].transport.ContinuousTimeSamples, std::numeric_limits<int64_t>::min() + 49);
}

// ---------------------------------------------------------------------------
// Note events

TEST(BridgeNotesTest, HostNotesReachTheirPieces) {
  // Only events 0, 6 and 8 are notes that lie inside the block and can be read. Parameter 1 cuts
  // the block at 100, so event 0 belongs to the first piece and the other two to the second.
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  RecordingProcessor* p = product.processor();
  Block block({2}, {2}, 512);
  HostEventList events;
  Steinberg_Vst_Event data;
  // Clears the whole event, its union included, so that the copies made from it below differ only
  // in their type.
  std::memset(&data, 0, sizeof data);
  data.type = kDataEvent;
  data.sampleOffset = 20;
  Steinberg_Vst_Event expression = data;
  // These three share offset 20, well inside the block, so nothing but their type can keep them
  // from the processor.
  expression.type = kNoteExpressionValueEvent;
  Steinberg_Vst_Event pressure = data;
  pressure.type = kPolyPressureEvent;
  events.events = {
      testutil::NoteOn(10, 2, 60, 0.5f),     // 0
      testutil::NoteOn(-1, 0, 61, 1.0f),     // 1: before the block
      testutil::NoteOn(512, 0, 62, 1.0f),    // 2: at the block length
      data, expression, pressure,           // 3, 4, 5: not notes
      testutil::NoteOff(150, 258, -1, 1.0f),  // 6: channel and pitch cut to 8 bits
      testutil::NoteOn(160, 0, 63, 0.003f),  // 7: cannot be read
      testutil::NoteOn(100, 15, 127, 2.0f),  // 8: at the cut
  };
  events.failing = {7};
  events.claimedCount = 12;  // 9 to 11 do not exist
  block.data.inputEvents = events.get();
  HostParameterChanges changes;
  changes.Add(1, {{100, 0.5}});
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  // One read for each claimed event, including the one that fails and the three that do not exist;
  // a failed read does not end the loop.
  EXPECT_EQ(events.getEventCalls, 12);

  ASSERT_EQ(p->pieces.size(), 2u);
  ASSERT_EQ(p->pieces[0].events.size(), 1u);
  const midi::Event& on = p->pieces[0].events[0];
  EXPECT_EQ(on.Type, midi::EventType::NoteOn);
  EXPECT_EQ(on.Channel, 2);
  EXPECT_EQ(on.Data1, 60);
  EXPECT_EQ(on.Data2, 64);  // 0.5 * 127 = 63.5 rounds up
  EXPECT_EQ(on.Offset, 10);
  // Sorted by offset and not in the host's order: event 8 at 100 comes before event 6 at 150.
  // Relative to the piece they become 0 and 50.
  ASSERT_EQ(p->pieces[1].events.size(), 2u);
  const midi::Event& first = p->pieces[1].events[0];
  EXPECT_EQ(first.Type, midi::EventType::NoteOn);
  EXPECT_EQ(first.Offset, 0);
  EXPECT_EQ(first.Channel, 15);
  EXPECT_EQ(first.Data1, 127);
  // A velocity of 2.0 is held at the top of the range, 127, instead of wrapping to some small
  // number.
  EXPECT_EQ(first.Data2, 127);
  const midi::Event& off = p->pieces[1].events[1];
  EXPECT_EQ(off.Type, midi::EventType::NoteOff);
  EXPECT_EQ(off.Offset, 50);
  // Only the low 8 bits survive: 258 - 256 = 2 for the channel, and a pitch of -1 becomes 255.
  EXPECT_EQ(off.Channel, 2);
  EXPECT_EQ(off.Data1, 255);
  EXPECT_EQ(off.Data2, 127);

  // The next block without a list has no events.
  p->pieces.clear();
  // The list is taken away so that notes left over from the previous block would show; the changes
  // go as well, so there is one piece to look at.
  block.data.inputEvents = nullptr;
  block.data.inputParameterChanges = nullptr;
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  ASSERT_EQ(p->pieces.size(), 1u);
  EXPECT_TRUE(p->pieces[0].events.empty());
}

// Output notes the processor makes in the second piece [100, 300).
void EmitNotes(vplugin::process::Context& ctx, size_t piece) {
  if (piece != 1) return;
  auto& out = ctx.Events().OutputQueue();
  out.Add(midi::NewNoteOn(1, 64, 127, 5));
  midi::Event off;
  off.Type = midi::EventType::NoteOff;
  off.Channel = 15;
  off.Data1 = 0;
  // Channel 15, note 0 and velocity 0 lie on the edges of the allowed ranges, so this event has to
  // get through.
  off.Data2 = 0;
  off.Offset = 6;
  out.Add(off);
  out.Add(midi::NewNoteOn(16, 64, 100, 7));   // channel out of range
  out.Add(midi::NewNoteOn(0, 128, 100, 8));   // note out of range
  out.Add(midi::NewNoteOn(0, 60, 128, 9));    // velocity out of range
  out.Add(midi::NewNoteOn(0, 60, 100, 200));  // at the piece length
  out.Add(midi::NewNoteOn(0, 60, 100, -1));   // before the piece
  midi::Event cc;
  cc.Type = midi::EventType::ControlChange;
  cc.Data1 = 7;
  cc.Data2 = 100;
  cc.Offset = 10;
  out.Add(cc);
}

TEST(BridgeNotesTest, OutputNotesGoToTheHostsList) {
  AudioProduct product;
  product.setup = [](RecordingProcessor& p) { p.onProcess = EmitNotes; };
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  Block block({2}, {2}, 512);
  HostParameterChanges changes;
  // These cuts make the second piece start at 100 and last 200 samples, which EmitNotes relies on.
  changes.Add(1, {{100, 0.5}, {300, 0.25}});
  block.data.inputParameterChanges = changes.get();
  HostEventList out;
  block.data.outputEvents = out.get();
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);

  ASSERT_EQ(out.added.size(), 2u);
  const Steinberg_Vst_Event& on = out.added[0];
  EXPECT_EQ(on.busIndex, 0);
  // The offset goes back from the piece to the block: 100 + 5 = 105, and 100 + 6 = 106 for the
  // note-off.
  EXPECT_EQ(on.sampleOffset, 105);
  EXPECT_EQ(on.ppqPosition, 0.0);
  EXPECT_EQ(on.flags, 0);
  EXPECT_EQ(on.type, kNoteOnEvent);
  EXPECT_EQ(on.noteOn.channel, 1);
  EXPECT_EQ(on.noteOn.pitch, 64);
  // Velocity 127 maps to exactly 1.0, the top of the host's range.
  EXPECT_EQ(on.noteOn.velocity, 1.0f);
  EXPECT_EQ(on.noteOn.tuning, 0.0f);
  EXPECT_EQ(on.noteOn.length, 0);
  // In VST 3 a note identifier of -1 means that the note has none.
  EXPECT_EQ(on.noteOn.noteId, -1);
  const Steinberg_Vst_Event& off = out.added[1];
  EXPECT_EQ(off.sampleOffset, 106);
  EXPECT_EQ(off.type, kNoteOffEvent);
  EXPECT_EQ(off.noteOff.channel, 15);
  EXPECT_EQ(off.noteOff.pitch, 0);
  EXPECT_EQ(off.noteOff.velocity, 0.0f);
  EXPECT_EQ(off.noteOff.noteId, -1);
  EXPECT_EQ(off.noteOff.tuning, 0.0f);
  // The queue was emptied: the third piece sent nothing of the second's.
  EXPECT_EQ(out.addEventCalls, 2);
}

TEST(BridgeNotesTest, NothingIsSentWithoutAnActiveNoteOutputBus) {
  // Covers both ways of having no usable bus: first a layout that lacks a note output, then one
  // that has it but with the bus switched off. The processor queues the same notes each time.
  for (bool withBus : {false, true}) {
    SCOPED_TRACE(withBus);
    AudioProduct product;
    if (!withBus) product.buses = [] { return vbus::Stereo(); };
    product.setup = [](RecordingProcessor& p) { p.onProcess = EmitNotes; };
    TestInstance i(*product.recording);
    // Initialised by hand here because the bus has to be switched off before Setup brings the
    // instance up.
    ASSERT_EQ(i.ct().initialize(i.c, nullptr), kResultOk);
    if (withBus) {
      ASSERT_EQ(i.ct().activateBus(i.c, kEvent, kOutput, 0, 0), kResultOk);
    }
    ASSERT_TRUE(i.Setup(48000, 512));
    Block block({2}, {2}, 512);
    HostParameterChanges changes;
    changes.Add(1, {{100, 0.5}, {300, 0.25}});
    block.data.inputParameterChanges = changes.get();
    HostEventList out;
    block.data.outputEvents = out.get();
    ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
    EXPECT_EQ(out.addEventCalls, 0);
    EXPECT_EQ(out.refs.held(), 0);
  }
}

TEST(BridgeNotesTest, MoreOutputRoomWhenTheProcessorAsksForIt) {
  AudioProduct product;
  product.setup = [](RecordingProcessor& p) {
    // The capacity the processor asks for at set-up; 600 notes in one piece then fit with room to
    // spare.
    p.outputCapacity = 1000;
    p.onProcess = [](vplugin::process::Context& ctx, size_t) {
      // k % 64 keeps each offset within the 64-sample block, so no note can be left out for its
      // position and any shortfall must come from the queue's room.
      for (int32_t k = 0; k < 600; ++k) ctx.Events().OutputQueue().Add(midi::NewNoteOn(0, 60, 100, k % 64));
    };
  };
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 64));
  RecordingProcessor* p = product.processor();
  // The question is put during the set-up with the maximum block size, so the queue already has
  // its room before the first process call.
  EXPECT_EQ(p->capacityAskedWith, 64);
  vplugin::process::Context* ctx = ComponentOf(i)->processCtx.load();
  // At least, not exactly: the queue may hold more than was asked for.
  EXPECT_GE(ctx->Events().OutputQueue().Capacity(), 1000u);
  Block block({2}, {2}, 64);
  HostEventList out;
  block.data.outputEvents = out.get();
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  EXPECT_EQ(out.added.size(), 600u);
}

// ---------------------------------------------------------------------------
// Untrusted process data

struct BadDataCase {
  const char* name;
  // Changes the block (or the instance) before the process call.
  std::function<void(TestInstance&, Block&)> prepare;
  tresult answer;
  // When false, the test stops after checking the answer and the outputs, so samples, inputs and
  // outputs are not looked at.
  bool processed;             // ProcessAudio ran (once)
  int64_t samples;            // the piece's length
  size_t inputs, outputs;     // channels the piece saw
  // What every output sample holds afterwards: 1 where the processor wrote,
  // 0 where the bridge silenced, 7 where the host's buffers were not given
  // or could not be written; none to skip the check.
  std::optional<float> out;
};

class BridgeBadDataTest : public testing::TestWithParam<BadDataCase> {};

// Sets up a working instance and block, lets the case spoil one thing, then checks three sides:
// the answer to the host, the memory around and inside its buffers, and what the processor was
// given.
TEST_P(BridgeBadDataTest, AnswersAndStaysInsideTheHostsBuffers) {
  const BadDataCase& c = GetParam();
  AudioProduct product;
  // The processor writes every sample of every output channel it is given.
  product.setup = [](RecordingProcessor& p) {
    p.onProcess = [](vplugin::process::Context& ctx, size_t) {
      for (std::span<float> channel : ctx.Output) std::fill(channel.begin(), channel.end(), 1.0f);
    };
  };
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  RecordingProcessor* p = product.processor();
  // Three input buses have real buffers, but the host declares only one. A case can thus raise
  // numInputs to 3 without pointing at memory that is not there.
  Block block({2, 2, 2}, {2}, 512);
  block.data.numInputs = 1;
  // 7 is neither the 1 the processor writes nor the 0 of silence, so a sample still holding it was
  // touched by no one.
  block.FillOutputs(7.0f);
  // Runs after the set-up and just before the call, so a case may change the running instance as
  // well as the block's data.
  c.prepare(i, block);
  EXPECT_EQ(i.at().process(i.a, &block.data), c.answer);
  EXPECT_TRUE(block.GuardsIntact());
  if (c.out) {
    EXPECT_TRUE(block.OutputsAre(*c.out));
  }
  if (!c.processed) {
    EXPECT_TRUE(p->pieces.empty());
    return;
  }
  ASSERT_EQ(p->pieces.size(), 1u);
  EXPECT_EQ(p->pieces[0].numSamples, c.samples);
  EXPECT_EQ(p->pieces[0].input.size(), c.inputs);
  EXPECT_EQ(p->pieces[0].output.size(), c.outputs);
  for (size_t len : p->pieces[0].inputLengths) EXPECT_EQ(len, static_cast<size_t>(c.samples));
}

// A bus is given whole or not at all: one null pointer among two input channels leaves 0 inputs,
// not 1. An output bus claiming 4 channels against the processor's 2 is withheld and silenced. A
// sample count of -5 is treated as 0, and the processor still runs once. "ShorterThanTheBuffers"
// skips the output check because 100 samples change and 412 keep their 7, so no single value fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeBadDataTest,
    testing::Values(
        BadDataCase{"ProcessingOff", [](TestInstance& i, Block&) { i.at().setProcessing(i.a, 0); }, kResultOk,
                    false, 0, 0, 0, 0.0f},
        BadDataCase{"SixtyFourBitSamples", [](TestInstance&, Block& b) { b.data.symbolicSampleSize = kSample64; },
                    kResultFalse, false, 0, 0, 0, 7.0f},
        BadDataCase{"NullChannelArray", [](TestInstance&, Block& b) { b.inputs[0].channelBuffers32 = nullptr; },
                    kResultOk, true, 512, 0, 2, 1.0f},
        BadDataCase{"NullChannelPointer", [](TestInstance&, Block& b) { b.inputPointers[0][1] = nullptr; },
                    kResultOk, true, 512, 0, 2, 1.0f},
        BadDataCase{"ChannelCountMismatch", [](TestInstance&, Block& b) { b.outputs[0].numChannels = 4; },
                    kResultOk, true, 512, 2, 0, 0.0f},
        BadDataCase{"NegativeChannelCount", [](TestInstance&, Block& b) { b.inputs[0].numChannels = -2; },
                    kResultOk, true, 512, 0, 2, 1.0f},
        BadDataCase{"MoreHostBusesThanProcessorBuses", [](TestInstance&, Block& b) { b.data.numInputs = 3; },
                    kResultOk, true, 512, 2, 2, 1.0f},
        BadDataCase{"NoHostOutputBus", [](TestInstance&, Block& b) { b.data.numOutputs = 0; }, kResultOk, true,
                    512, 2, 0, 7.0f},
        BadDataCase{"NegativeBusCount", [](TestInstance&, Block& b) { b.data.numInputs = -1; }, kResultOk, true,
                    512, 0, 2, 1.0f},
        BadDataCase{"NullBusArray", [](TestInstance&, Block& b) { b.data.outputs = nullptr; }, kResultOk, true,
                    512, 2, 0, 7.0f},
        BadDataCase{"NegativeSampleCount", [](TestInstance&, Block& b) { b.data.numSamples = -5; }, kResultOk,
                    true, 0, 2, 2, 7.0f},
        BadDataCase{"ZeroSamples", [](TestInstance&, Block& b) { b.data.numSamples = 0; }, kResultOk, true, 0, 2,
                    2, 7.0f},
        BadDataCase{"ShorterThanTheBuffers", [](TestInstance&, Block& b) { b.data.numSamples = 100; }, kResultOk,
                    true, 100, 2, 2, std::nullopt},
        BadDataCase{"InactiveOutputBus",
                    [](TestInstance& i, Block&) {
                      // Takes the component down step by step, switches the bus while it is
                      // inactive and brings it up in the reverse order. The processor then gets no
                      // output channel, and the host's buffers are silenced in its place.
                      i.at().setProcessing(i.a, 0);
                      i.ct().setActive(i.c, 0);
                      i.ct().activateBus(i.c, kAudio, kOutput, 0, 0);
                      i.ct().setActive(i.c, 1);
                      i.at().setProcessing(i.a, 1);
                    },
                    kResultOk, true, 512, 2, 0, 0.0f},
        BadDataCase{"NullLists",
                    [](TestInstance&, Block& b) {
                      // Each of these pointers is null at once, so the block has to pass through
                      // with no changes, no events and no transport, and with its audio untouched
                      // by that.
                      b.data.inputParameterChanges = nullptr;
                      b.data.outputParameterChanges = nullptr;
                      b.data.inputEvents = nullptr;
                      b.data.outputEvents = nullptr;
                      b.data.processContext = nullptr;
                    },
                    kResultOk, true, 512, 2, 2, 1.0f}),
    [](const testing::TestParamInfo<BadDataCase>& info) { return std::string(info.param.name); });

TEST(BridgeBadDataTest, LongerBlockThanTheSetupReachesTheProcessorUnchanged) {
  AudioProduct product;
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  RecordingProcessor* p = product.processor();
  // Four times the 512 samples of the set-up. It must arrive as one piece of 2048 samples, not be
  // split to fit or cut short.
  Block block({2}, {2}, 2048);
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  ASSERT_EQ(p->pieces.size(), 1u);
  EXPECT_EQ(p->pieces[0].numSamples, 2048);
  EXPECT_EQ(p->pieces[0].outputLengths, (std::vector<size_t>{2048, 2048}));
  EXPECT_TRUE(block.GuardsIntact());
}

TEST(BridgeBadDataTest, ABusLeftOutLetsTheNextOneFollow) {
  AudioProduct product;
  // Two input buses of different width, so it matters which one the first channel in the
  // processor's flat list belongs to.
  product.buses = [] {
    std::vector<vbus::Info> audio = {
        vbus::newInfo(vbus::MediaType::kAudio, vbus::Direction::kInput, 2, "Main In", vbus::Type::kMain, true),
        vbus::newInfo(vbus::MediaType::kAudio, vbus::Direction::kInput, 1, "Side In", vbus::Type::kAux, true),
        vbus::newInfo(vbus::MediaType::kAudio, vbus::Direction::kOutput, 2, "Main Out", vbus::Type::kMain, true),
    };
    return vbus::Configuration(std::move(audio), {});
  };
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  RecordingProcessor* p = product.processor();
  Block block({2, 1}, {2}, 256);
  // Only the declared count changes; the second bus still matches and must not be lost along with
  // the first.
  block.inputs[0].numChannels = 1;  // does not match the main input
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  ASSERT_EQ(p->pieces.size(), 1u);
  ASSERT_EQ(p->pieces[0].input.size(), 1u);
  // The flat channel list closes up over the missing bus, so its first entry is now the side
  // input.
  EXPECT_EQ(p->pieces[0].input[0], block.In(1, 0));
  // The bus list does not close up: the main input stays in place with 0 channels, so the side
  // input is still bus 1 for a processor that looks up its channels by bus.
  EXPECT_EQ(p->pieces[0].inputBuses, (std::vector<size_t>{0, 1}));
}

TEST(BridgeBadDataTest, BeforeSetupThereAreNoChannels) {
  AudioProduct product;
  TestInstance i(*product.recording);
  RecordingProcessor* p = product.processor();
  Block block({2}, {2}, 512);
  // Not even initialised; neither set up nor active; then switched on and
  // active without a set-up: the processor does not run, the outputs get
  // silence.
  block.FillOutputs(7.0f);
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  EXPECT_TRUE(block.OutputsAre(0.0f));
  ASSERT_EQ(i.ct().initialize(i.c, nullptr), kResultOk);
  block.FillOutputs(7.0f);
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  EXPECT_TRUE(block.OutputsAre(0.0f));
  // Being active and switched on is not enough: no set-up has given a rate or a block size, so the
  // processor still must not run.
  ASSERT_EQ(i.ct().setActive(i.c, 1), kResultOk);
  ASSERT_EQ(i.at().setProcessing(i.a, 1), kResultOk);
  block.FillOutputs(7.0f);
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  EXPECT_TRUE(p->pieces.empty());
  EXPECT_TRUE(block.OutputsAre(0.0f));
  EXPECT_TRUE(block.GuardsIntact());
  // With no process data there is nothing to silence, and the call reports failure instead of the
  // kResultOk given above.
  EXPECT_EQ(i.at().process(i.a, nullptr), kResultFalse);
}

// ---------------------------------------------------------------------------
// Faults, programs and the trace

TEST(BridgeProcessTest, AFaultInAPieceIsLoggedAndTheBlockRestored) {
  AudioProduct product;
  product.setup = [](RecordingProcessor& p) {
    p.onProcess = [](vplugin::process::Context&, size_t piece) {
      // Strikes in the middle piece, while the context is narrowed to [100, 300), which is the
      // state that has to be undone.
      if (piece == 1) base::Panic("boom in piece 1");
    };
  };
  TestInstance i(*product.recording);
  ASSERT_TRUE(i.Setup(48000, 512));
  Block block({2}, {2}, 512);
  block.context.state = kPlaying;
  block.context.projectTimeSamples = 77;
  block.data.processContext = &block.context;
  HostParameterChanges changes;
  changes.Add(1, {{100, 0.5}, {300, 0.25}});
  block.data.inputParameterChanges = changes.get();
  // Starts at a value the checks do not accept, so the expected answer can only come from the call
  // itself.
  tresult answer = -100;
  const std::string err = testutil::CaptureStderr([&] { answer = i.at().process(i.a, &block.data); });
  EXPECT_EQ(answer, kResultOk);
  // rfind with position 0 can match only at the very start, so this checks for the prefix and lets
  // more text follow.
  EXPECT_EQ(err.rfind("velmor: panic in VmAudioProcess: boom in piece 1\n", 0), 0u) << err;
  vplugin::process::Context* ctx = ComponentOf(i)->processCtx.load();
  // The full length and the project time of 77 are back although the fault cut the second piece
  // short, so the restoring must not depend on the pieces finishing normally.
  EXPECT_EQ(ctx->NumSamples(), 512);
  EXPECT_EQ(ctx->Transport.ProjectTimeSamples, 77);
  ASSERT_EQ(ctx->Input.size(), 2u);
  EXPECT_EQ(ctx->Input[1].size(), 512u);
  EXPECT_EQ(ctx->Buses->OutputBuses[0].Channels[0].size(), 512u);
  // The next block runs normally.
  RecordingProcessor* p = product.processor();
  p->pieces.clear();
  // With the panicking callback removed, the same list cuts the block into its usual three pieces,
  // which shows that the fault left nothing behind.
  p->onProcess = nullptr;
  EXPECT_EQ(i.at().process(i.a, &block.data), kResultOk);
  EXPECT_EQ(p->pieces.size(), 3u);
}

TEST(BridgeProcessTest, HostProgramChangesAndPendingSelections) {
  AudioProduct product;
  TestInstance i(*product.programs);
  ASSERT_TRUE(i.Setup(48000, 512));
  auto* p = product.programs->lastAs<RichProcessor>();
  Block block({2}, {2}, 512);
  // Processes one block with the given points on parameter 100, the program selector, after
  // clearing both records so that they describe this block alone. The list is local, so the
  // block's pointer to it is reset before it goes out of scope.
  auto run = [&](std::vector<std::pair<int32_t, double>> points) {
    HostParameterChanges changes;
    if (!points.empty()) changes.Add(100, std::move(points));
    block.data.inputParameterChanges = changes.get();
    p->calls.clear();
    p->applied.clear();
    EXPECT_EQ(i.at().process(i.a, &block.data), kResultOk);
    block.data.inputParameterChanges = nullptr;
  };

  // The host's own program change applies at its offset; a value that
  // selects nothing is ignored.
  run({{200, 1.0}, {300, std::numeric_limits<double>::quiet_NaN()}});
  EXPECT_EQ(p->applied, std::vector<int32_t>{2});
  EXPECT_EQ(p->calls, (std::vector<std::string>{"ProcessAudio", "ApplyFactoryProgram", "ProcessAudio",
                                                "ProcessAudio"}));

  // A controller selection while processing waits for the next block...
  p->applied.clear();
  ASSERT_EQ(i.et().setParamNormalized(i.e, 100, 0.5), kResultOk);
  EXPECT_TRUE(p->applied.empty());
  run({});
  EXPECT_EQ(p->applied, std::vector<int32_t>{1});
  // The waiting selection is applied ahead of the block's audio, so the whole block is played with
  // the new program.
  EXPECT_EQ(p->calls.front(), "ApplyFactoryProgram");

  // ...unless the host selects another program in that block: the host's
  // goes first, the pending one in the block after.
  ASSERT_EQ(i.et().setParamNormalized(i.e, 100, 1.0), kResultOk);
  // Program 2 is pending and the host selects program 0 in this block. Only 0 is applied now; 2 is
  // kept and follows in the empty block after it.
  run({{10, 0.0}});
  EXPECT_EQ(p->applied, std::vector<int32_t>{0});
  run({});
  EXPECT_EQ(p->applied, std::vector<int32_t>{2});

  // A group that selects a program and changes a parameter at one offset:
  // the program goes first whatever the host's order, so the parameter
  // change adjusts the program instead of being overwritten by it.
  p->hook = [p](std::string_view method) {
    if (method == "ApplyFactoryProgram") p->registry->Get(1)->SetNormalized(0.875);
    return base::OkStatus();
  };
  {
    HostParameterChanges changes;
    // Listed before the program on purpose, so plain host order would let the program overwrite
    // it.
    changes.Add(1, {{100, 0.25}});
    changes.Add(100, {{100, 0.5}});
    block.data.inputParameterChanges = changes.get();
    p->applied.clear();
    ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
    block.data.inputParameterChanges = nullptr;
  }
  p->hook = nullptr;
  EXPECT_EQ(p->applied, std::vector<int32_t>{1});
  EXPECT_EQ(p->registry->GetNormalized(1).first, 0.25);

  // Trace of the block's changes: identifier, offset and value.
  std::lock_guard lock(p->observedMu);
  bool traced = false;
  for (const vplugin::HostCall& call : p->observedCalls) {
    if (call.Method != "IAudioProcessor.process.parameter") continue;
    // Looks for the point from run({{10, 0.0}}) above: identifier 100, offset 10, value 0.0.
    if (call.Int[0] == 100 && call.Int[1] == 10 && call.Float == 0.0) traced = true;
  }
  EXPECT_TRUE(traced);
}

// A host that never switches processing on is processed once active, so a
// controller's selection waits for its audio thread there too; after the
// switch goes off, or while inactive, a selection applies at once.
TEST(BridgeProcessTest, SelectionsWaitForTheAudioThreadWheneverItProcesses) {
  AudioProduct product;
  TestInstance i(*product.programs);
  // Brought up by hand instead of through Setup, because the processing switch must stay untouched
  // until the test turns it off.
  ASSERT_EQ(i.ct().initialize(i.c, nullptr), kResultOk);
  ASSERT_EQ(i.SetupProcessing(48000, 512), kResultOk);
  auto* p = product.programs->lastAs<RichProcessor>();
  Block block({2}, {2}, 512);
  ASSERT_EQ(i.ct().setActive(i.c, 1), kResultOk);
  ASSERT_EQ(i.et().setParamNormalized(i.e, 100, 0.5), kResultOk);
  // Active is enough to make the selection wait, even though setProcessing has not been called;
  // the process call after it then applies program 1.
  EXPECT_TRUE(p->applied.empty());
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  EXPECT_EQ(p->applied, std::vector<int32_t>{1});

  p->applied.clear();
  ASSERT_EQ(i.at().setProcessing(i.a, 0), kResultOk);
  ASSERT_EQ(i.et().setParamNormalized(i.e, 100, 1.0), kResultOk);
  // No process call lies in between, so the selection was applied within setParamNormalized
  // itself.
  EXPECT_EQ(p->applied, std::vector<int32_t>{2});
  ASSERT_EQ(i.ct().setActive(i.c, 0), kResultOk);
  ASSERT_EQ(i.et().setParamNormalized(i.e, 100, 0.0), kResultOk);
  EXPECT_EQ(p->applied, (std::vector<int32_t>{2, 0}));
  // Processing stays off: the block gets silence and applies nothing.
  block.FillOutputs(7.0f);
  ASSERT_EQ(i.at().process(i.a, &block.data), kResultOk);
  EXPECT_TRUE(block.OutputsAre(0.0f));
  // Still the two selections made from the controller: the silent block neither repeats one nor
  // adds another.
  EXPECT_EQ(p->applied, (std::vector<int32_t>{2, 0}));
}

// ---------------------------------------------------------------------------
// Threads: the host's audio thread processes while its user-interface thread
// edits parameters, switches buses and selects programs.

TEST(BridgeProcessConcurrentTest, ControllerCallsWhileProcessing) {
  AudioProduct product;
  TestInstance rec(*product.recording);
  TestInstance prog(*product.programs);
  ASSERT_TRUE(rec.Setup(48000, 64));
  ASSERT_TRUE(prog.Setup(48000, 64));
  constexpr int kBlocks = 2000;
  std::atomic<bool> done{false};
  // A plain int is enough: only the audio thread writes it, and the main thread reads it after the
  // join.
  int failures = 0;
  std::thread audio([&] {
    Block a({2}, {2}, 64);
    Block b({2}, {2}, 64);
    HostParameterChanges changes;
    // Both instances share this list. Parameter 100 is not registered with the recording
    // processor, yet its point still cuts there, so each block falls into four pieces at 10, 20
    // and 40.
    changes.Add(1, {{10, 0.25}, {40, 0.75}});
    changes.Add(100, {{20, 0.5}});
    HostEventList in, out;
    in.events = {testutil::NoteOn(5, 0, 60, 0.5f), testutil::NoteOff(50, 0, 60, 0.0f)};
    for (Block* block : {&a, &b}) {
      block->data.inputParameterChanges = changes.get();
      block->data.inputEvents = in.get();
      block->data.outputEvents = out.get();
    }
    for (int k = 0; k < kBlocks; ++k) {
      if (rec.at().process(rec.a, &a.data) != kResultOk) ++failures;
      if (prog.at().process(prog.a, &b.data) != kResultOk) ++failures;
      if (k % 64 == 0) out.added.clear();
    }
    done = true;
  });
  int rounds = 0;
  // Goes on until the audio thread is finished, and for at least 100 rounds even if it finishes
  // early.
  while (!done.load() || rounds < 100) {
    // Runs through 0, 1/16 and so on up to 1, so each edit stays within the normalised range.
    const double v = static_cast<double>(rounds % 17) / 16;
    rec.et().setParamNormalized(rec.e, 2, v);
    (void)rec.et().getParamNormalized(rec.e, 1);
    // The two buses switch with periods of 2 and 3 rounds, so over six rounds each combination of
    // on and off comes up while blocks are being processed.
    rec.ct().activateBus(rec.c, kEvent, kOutput, 0, rounds % 2);
    rec.ct().activateBus(rec.c, kAudio, kInput, 0, rounds % 3 != 0);
    // Cycles through 0, 0.5 and 1, that is programs 0, 1 and 2, against the audio thread's own
    // selection of program 1 at offset 20.
    prog.et().setParamNormalized(prog.e, 100, static_cast<double>(rounds % 3) / 2);
    (void)prog.et().getParamNormalized(prog.e, 100);
    ++rounds;
    if (rounds > 1000000) break;  // never spins forever
  }
  audio.join();
  EXPECT_EQ(failures, 0);
  // 4 pieces times 2000 blocks is 8000: switching buses may change which channels a piece gets,
  // but must not cost a piece. The list is read after the join, once nothing appends to it any
  // more.
  EXPECT_EQ(product.processor()->pieces.size(), static_cast<size_t>(4 * kBlocks));  // cut at 10, 20, 40
}

}  // namespace
}  // namespace velmor::bridge
