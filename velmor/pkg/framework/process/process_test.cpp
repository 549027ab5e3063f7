/*
 * Checks the process context from construction to a whole simulated block. The tests fill the
 * change table to and past its length, compare the sort with std::stable_sort on generated input,
 * and apply values that a parameter must clamp or ignore. Contexts are made through NewContext and
 * read through public calls, with sample data in vectors of the test that the channel spans only
 * view. One test repeats the full block sequence while counting allocations and expects none; a
 * companion shows that the counter works.
 */
#include "velmor/pkg/framework/process/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/testutil/counting.h"
#include "velmor/pkg/framework/param/param.h"

namespace velmor::framework::process {
namespace {

// Copies the entries out, because the span from GetParameterChanges views the live table and a
// later add could alter a snapshot kept as a span.
std::vector<ParameterChange> changes(const Context& ctx) {
  std::span<const ParameterChange> s = ctx.GetParameterChanges();
  return {s.begin(), s.end()};
}

// ---------------------------------------------------------------------------
// Construction

struct SizeCase {
  int64_t maxBlockSize;
  // Expected clamp(maxBlockSize, 128, 16384): 64 gives 128 and 100000 gives 16384.
  int64_t tableLength;
  // Expected max(maxBlockSize, 0), with no upper limit: 100000 stays 100000 while -5 gives 0.
  size_t workLength;
};

class ContextSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(ContextSizeTest, TableAndScratchLengths) {
  const SizeCase& tc = GetParam();
  std::unique_ptr<Context> ctx = NewContext(tc.maxBlockSize, nullptr);
  EXPECT_EQ(ctx->WorkBuffer().size(), tc.workLength);
  EXPECT_EQ(ctx->TempBuffer().size(), tc.workLength);
  EXPECT_TRUE(std::all_of(ctx->WorkBuffer().begin(), ctx->WorkBuffer().end(),
                          [](float v) { return v == 0; }));

  // The table holds exactly tableLength distinct parameters; one more is lost.
  for (int64_t i = 0; i <= tc.tableLength; ++i) {
    ctx->AddParameterChange(static_cast<uint32_t>(i), 0.5, i);
  }
  EXPECT_EQ(static_cast<int64_t>(ctx->GetParameterChanges().size()), tc.tableLength);
  EXPECT_EQ(ctx->DroppedCount(), 1);
  EXPECT_EQ(ctx->CoalescedCount(), 0);
  // The last entry still belongs to the last parameter that fitted, so the extra change did not
  // overwrite it.
  EXPECT_EQ(ctx->GetParameterChanges().back().ParamID,
            static_cast<uint32_t>(tc.tableLength - 1));
}

// The sizes sit on and just above both limits of the table, 128 and 16384, with zero and a
// negative size besides.
INSTANTIATE_TEST_SUITE_P(Cases, ContextSizeTest,
                         testing::Values(SizeCase{64, 128, 64}, SizeCase{8192, 8192, 8192},
                                         SizeCase{100000, 16384, 100000},
                                         SizeCase{-5, 128, 0}, SizeCase{0, 128, 0},
                                         SizeCase{128, 128, 128}, SizeCase{129, 129, 129},
                                         SizeCase{16384, 16384, 16384},
                                         SizeCase{16385, 16384, 16385}));

TEST(ContextTest, NewContextStartsEmpty) {
  std::unique_ptr<Context> ctx = NewContext(512, nullptr);
  EXPECT_TRUE(ctx->Input.empty());
  EXPECT_TRUE(ctx->Output.empty());
  EXPECT_GE(ctx->Input.capacity(), 32u);
  EXPECT_GE(ctx->Output.capacity(), 32u);
  EXPECT_EQ(ctx->SampleRate, 0);
  EXPECT_EQ(ctx->Buses, nullptr);
  EXPECT_EQ(ctx->NumSamples(), 0);
  EXPECT_FALSE(ctx->HasParameterChanges());
  EXPECT_TRUE(ctx->GetParameterChanges().empty());
  EXPECT_EQ(ctx->Events().InputQueue().Capacity(), 128u);
  EXPECT_EQ(ctx->Events().OutputQueue().Capacity(), 128u);
  const TransportInfo& t = ctx->Transport;
  EXPECT_FALSE(t.IsPlaying || t.IsRecording || t.IsCycling || t.HasTempo ||
               t.HasTimeSignature || t.HasMusicalTime || t.HasBarPosition || t.HasCycle ||
               t.HasContinuousTime);
  EXPECT_EQ(t.Tempo, 0);
  EXPECT_EQ(t.ProjectTimeSamples, 0);
  EXPECT_EQ(t.ContinuousTimeSamples, 0);
  EXPECT_EQ(t.SamplesToNextClock, 0);
}

TEST(ContextTest, MultiBusContextLinksBack) {
  std::unique_ptr<Context> ctx = NewContext(64, nullptr);
  bus::Configuration config = bus::Stereo();
  ctx->Buses = NewMultiBusContext(ctx.get(), &config);
  EXPECT_EQ(ctx->Buses->Ctx, ctx.get());
  EXPECT_EQ(ctx->Buses->BusConfig, &config);
  EXPECT_TRUE(ctx->Buses->InputBuses.empty());
  EXPECT_TRUE(ctx->Buses->OutputBuses.empty());

  // A bus view over the context's own channel list.
  std::vector<float> left(8, 1), right(8, 2);
  ctx->Input.push_back(left);
  ctx->Input.push_back(right);
  // The view is built after both channels are pushed: it records the list's address and its length
  // at this moment, so a channel added later would not appear in it.
  ctx->Buses->InputBuses.push_back(
      {ctx->Input, *config.GetBusInfo(bus::MediaType::kAudio, bus::Direction::kInput, 0)});
  const BusBuffers& view = ctx->Buses->InputBuses[0];
  ASSERT_EQ(view.Channels.size(), 2u);
  EXPECT_EQ(view.Channels[1][3], 2.0f);
  EXPECT_EQ(view.BusInfo.Name, "Stereo In");
}

// ---------------------------------------------------------------------------
// Block length and audio

TEST(ContextTest, NumSamples) {
  std::vector<float> a(10), b(7), none;
  {
    std::unique_ptr<Context> ctx = NewContext(64, nullptr);
    ctx->SetNumSamples(-3);
    EXPECT_EQ(ctx->NumSamples(), 0);  // set, so the channels do not count
    ctx->Input.push_back(a);
    EXPECT_EQ(ctx->NumSamples(), 0);
    ctx->SetNumSamples(5);
    EXPECT_EQ(ctx->NumSamples(), 5);
  }
  {
    std::unique_ptr<Context> ctx = NewContext(64, nullptr);
    ctx->Input.push_back(none);  // empty first input: the first output counts
    ctx->Output.push_back(b);
    EXPECT_EQ(ctx->NumSamples(), 7);
    // Assigning the vector points the span at its 10 samples; the first input then wins over the
    // output's 7.
    ctx->Input[0] = a;
    EXPECT_EQ(ctx->NumSamples(), 10);
  }
  {
    std::unique_ptr<Context> ctx = NewContext(64, nullptr);
    ctx->Output.push_back(none);
    EXPECT_EQ(ctx->NumSamples(), 0);
    ctx->Output[0] = b;
    EXPECT_EQ(ctx->NumSamples(), 7);
  }
}

TEST(ContextTest, ClearZeroesWholeOutputChannels) {
  std::vector<float> in(6, 3), out1(6, 1), out2(9, 2);
  std::unique_ptr<Context> ctx = NewContext(64, nullptr);
  ctx->Input.push_back(in);
  ctx->Output.push_back(out1);
  ctx->Output.push_back(out2);
  // A block length shorter than both channels shows that Clear goes by each span's own size of 6
  // or 9, not by NumSamples.
  ctx->SetNumSamples(2);
  ctx->Clear();
  EXPECT_EQ(out1, std::vector<float>(6, 0));
  EXPECT_EQ(out2, std::vector<float>(9, 0));
  EXPECT_EQ(in, std::vector<float>(6, 3));
}

// ---------------------------------------------------------------------------
// Parameter changes

TEST(ParameterChangeTest, AddResetAndHas) {
  std::unique_ptr<Context> ctx = NewContext(64, nullptr);
  ctx->AddParameterChange(3, 0.25, 10);
  // An offset before the block is stored unchanged; adding does no range check.
  ctx->AddParameterChange(4, 0.75, -2);
  EXPECT_TRUE(ctx->HasParameterChanges());
  std::vector<ParameterChange> got = changes(*ctx);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].ParamID, 3u);
  EXPECT_EQ(got[0].Value, 0.25);
  EXPECT_EQ(got[0].SampleOffset, 10);
  EXPECT_EQ(got[1].ParamID, 4u);
  EXPECT_EQ(got[1].SampleOffset, -2);
  ctx->ResetParameterChanges();
  EXPECT_FALSE(ctx->HasParameterChanges());
  EXPECT_TRUE(ctx->GetParameterChanges().empty());
}

TEST(ParameterChangeTest, FullTableCoalescesIntoLatestEntryOrDrops) {
  std::unique_ptr<Context> ctx = NewContext(64, nullptr);  // 128 entries
  // Parameter 7 at entries 3 and 100; every other entry a distinct identifier.
  for (uint32_t i = 0; i < 128; ++i) {
    // Identifiers run from 1000 to 1127 apart from the two sevens, so 5 and 7 cannot clash with
    // the fillers.
    uint32_t id = (i == 3 || i == 100) ? 7u : 1000u + i;
    ctx->AddParameterChange(id, 0.1, i);
  }
  std::vector<ParameterChange> before = changes(*ctx);

  // The table is full, so the search runs back from entry 127 and stops at 100. Entry 3 belongs to
  // the same parameter but keeps its value 0.1 and offset 3.
  ctx->AddParameterChange(7, 0.9, 55);
  EXPECT_EQ(ctx->CoalescedCount(), 1);
  EXPECT_EQ(ctx->DroppedCount(), 0);
  std::vector<ParameterChange> after = changes(*ctx);
  ASSERT_EQ(after.size(), 128u);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i == 100) {
      EXPECT_EQ(after[i].ParamID, 7u);
      EXPECT_EQ(after[i].Value, 0.9);
      EXPECT_EQ(after[i].SampleOffset, 55);
    } else {
      EXPECT_EQ(after[i].ParamID, before[i].ParamID) << i;
      EXPECT_EQ(after[i].Value, before[i].Value) << i;
      EXPECT_EQ(after[i].SampleOffset, before[i].SampleOffset) << i;
    }
  }

  ctx->AddParameterChange(5, 0.3, 1);  // not in the table
  EXPECT_EQ(ctx->DroppedCount(), 1);
  EXPECT_EQ(ctx->CoalescedCount(), 1);
  std::vector<ParameterChange> last = changes(*ctx);
  for (size_t i = 0; i < last.size(); ++i) {
    EXPECT_EQ(last[i].ParamID, after[i].ParamID) << i;
    EXPECT_EQ(last[i].SampleOffset, after[i].SampleOffset) << i;
  }

  ctx->ResetParameterChanges();
  EXPECT_EQ(ctx->CoalescedCount(), 0);
  EXPECT_EQ(ctx->DroppedCount(), 0);
  // After a reset the table takes new entries again.
  ctx->AddParameterChange(5, 0.3, 1);
  EXPECT_EQ(ctx->GetParameterChanges().size(), 1u);
  EXPECT_EQ(ctx->DroppedCount(), 0);
}

// Runs of one parameter's changes on a full table search once; what they
// find must stay right across other parameters' changes, a sort and a reset.
TEST(ParameterChangeTest, FullTableSearchesStayRight) {
  std::unique_ptr<Context> ctx = NewContext(64, nullptr);  // 128 entries
  // Refills all 128 entries after a reset. Offsets fall from 127 to 0, so a later sort has to move
  // entries and an index remembered before it can become wrong.
  const auto fill = [&](auto idOf) {
    ctx->ResetParameterChanges();
    for (int64_t i = 0; i < 128; ++i) ctx->AddParameterChange(idOf(i), 0.0, 127 - i);
  };
  fill([](int64_t i) { return i % 2 == 0 ? 1u : 2u; });  // 1 at even entries, 2 at odd
  // The first of these calls searches and finds entry 126; the next two reuse that result.
  for (int k = 0; k < 3; ++k) ctx->AddParameterChange(1, 0.25 + k, 1000 + k);  // entry 126
  ctx->AddParameterChange(3, 0.5, 0);                                          // dropped
  // The search remembered for parameter 3 found nothing; a different identifier must start a new
  // one instead of being dropped as well.
  ctx->AddParameterChange(2, 0.5, 2000);                                       // entry 127
  ctx->AddParameterChange(1, 0.75, 3000);                                      // entry 126 again
  EXPECT_EQ(ctx->CoalescedCount(), 5);
  EXPECT_EQ(ctx->DroppedCount(), 1);
  EXPECT_EQ(changes(*ctx)[126].Value, 0.75);
  EXPECT_EQ(changes(*ctx)[127].Value, 0.5);

  // Sorted by offset, parameter 1's latest entry is the one at 3000, last.
  ctx->SortParameterChanges();
  // Before the sort, parameter 1 was remembered at entry 126. That place now holds parameter 2
  // with offset 2000, so a search result kept across the sort would overwrite the wrong parameter.
  ctx->AddParameterChange(1, 0.125, 4000);
  EXPECT_EQ(changes(*ctx)[127].ParamID, 1u);
  EXPECT_EQ(changes(*ctx)[127].Value, 0.125);

  // A new table where parameter 3 is everywhere: found, not dropped.
  fill([](int64_t) { return 3u; });
  ctx->AddParameterChange(3, 0.5, 9);
  EXPECT_EQ(ctx->CoalescedCount(), 1);
  EXPECT_EQ(ctx->DroppedCount(), 0);
  EXPECT_EQ(changes(*ctx)[127].Value, 0.5);
}

TEST(ParameterChangeTest, SortIsStable) {
  std::unique_ptr<Context> ctx = NewContext(64, nullptr);
  ctx->AddParameterChange(1, 0, 5);
  ctx->AddParameterChange(2, 0, 0);
  ctx->AddParameterChange(3, 0, 5);
  ctx->AddParameterChange(4, 0, 0);
  ctx->SortParameterChanges();
  std::vector<ParameterChange> got = changes(*ctx);
  ASSERT_EQ(got.size(), 4u);
  // Parameters 1 and 3 share offset 5, 2 and 4 share offset 0; each pair keeps the order in which
  // it was added.
  const uint32_t ids[] = {2, 4, 1, 3};
  const int64_t offsets[] = {0, 0, 5, 5};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].ParamID, ids[i]) << i;
    EXPECT_EQ(got[i].SampleOffset, offsets[i]) << i;
  }
}

class SortOracleTest : public testing::TestWithParam<int64_t> {};

TEST_P(SortOracleTest, MatchesAStableSortOfTheSameChanges) {
  const int64_t n = GetParam();
  std::unique_ptr<Context> ctx = NewContext(16384, nullptr);
  std::vector<ParameterChange> want;
  // Seed of a xorshift generator, which would stay at 0 forever if started there; adding n gives
  // each length its own sequence without making the seed 0.
  uint32_t state = 2463534242u + static_cast<uint32_t>(n);
  for (int64_t i = 0; i < n; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Few distinct offsets (many ties), some negative and some past the block.
    int64_t offset = static_cast<int64_t>(state % 23) - 3;
    // ParamID is the insertion index, so comparing identifiers after the sort reveals any tie that
    // changed its order. The offsets range from -3 to 19.
    ParameterChange c{static_cast<uint32_t>(i), static_cast<double>(state), offset};
    want.push_back(c);
    ctx->AddParameterChange(c.ParamID, c.Value, c.SampleOffset);
  }
  std::stable_sort(want.begin(), want.end(),
                   [](const ParameterChange& a, const ParameterChange& b) {
                     return a.SampleOffset < b.SampleOffset;
                   });
  ctx->SortParameterChanges();
  std::vector<ParameterChange> got = changes(*ctx);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].ParamID, want[i].ParamID) << i;
    ASSERT_EQ(got[i].SampleOffset, want[i].SampleOffset) << i;
    ASSERT_EQ(got[i].Value, want[i].Value) << i;
  }
}

// Lengths around the run length of 32 and its doubles: 32 needs no merge, 33 and 64 one pass, 65
// and 100 two. An odd number of passes leaves the result in the scratch table, so both endings of
// the sort are covered.
INSTANTIATE_TEST_SUITE_P(Lengths, SortOracleTest,
                         testing::Values(0, 1, 2, 3, 31, 32, 33, 64, 65, 100, 1000, 4097,
                                         16384));

TEST(ParameterChangeTest, SortOfDescendingFullTable) {
  std::unique_ptr<Context> ctx = NewContext(16384, nullptr);
  for (int64_t i = 0; i < 16384; ++i) {
    // Entry i gets offset 16383 - i, so the sort must reverse the whole table. Widths 32 to 8192
    // make nine merge passes, and the result has to be copied back from the scratch table.
    ctx->AddParameterChange(static_cast<uint32_t>(i), 0, 16383 - i);
  }
  ctx->SortParameterChanges();
  std::vector<ParameterChange> got = changes(*ctx);
  for (int64_t i = 0; i < 16384; ++i) {
    ASSERT_EQ(got[static_cast<size_t>(i)].SampleOffset, i);
    ASSERT_EQ(got[static_cast<size_t>(i)].ParamID, static_cast<uint32_t>(16383 - i));
  }
}

TEST(ParameterChangeTest, ApplyParameterChange) {
  std::unique_ptr<param::Registry> reg = param::NewRegistry();
  ASSERT_TRUE(reg->Add(param::New(1, "Gain").Build(), param::New(2, "Mix").Build()));
  param::Parameter* gain = reg->Get(1);
  param::Parameter* mix = reg->Get(2);
  ASSERT_NE(gain, nullptr);
  ASSERT_NE(mix, nullptr);
  gain->SetNormalized(0.2);
  mix->SetNormalized(0.4);

  std::unique_ptr<Context> ctx = NewContext(64, reg.get());
  // The fields are identifier, value and offset; applying uses the first two and leaves the offset
  // aside.
  ctx->ApplyParameterChange({1, 0.75, 0});
  EXPECT_EQ(gain->GetNormalized(), 0.75);
  EXPECT_EQ(mix->GetNormalized(), 0.4);

  ctx->ApplyParameterChange({99, 0.9, 0});  // not registered
  EXPECT_EQ(gain->GetNormalized(), 0.75);
  EXPECT_EQ(mix->GetNormalized(), 0.4);

  ctx->ApplyParameterChange({2, 1.7, 0});  // clamped by the parameter
  EXPECT_EQ(mix->GetNormalized(), 1.0);
  ctx->ApplyParameterChange({2, -0.5, 0});
  EXPECT_EQ(mix->GetNormalized(), 0.0);
  // NaN must be ignored rather than clamped, so the value 0.75 set above remains.
  ctx->ApplyParameterChange({1, std::numeric_limits<double>::quiet_NaN(), 0});
  EXPECT_EQ(gain->GetNormalized(), 0.75);

  // Without a registry nothing happens.
  std::unique_ptr<Context> bare = NewContext(64, nullptr);
  bare->ApplyParameterChange({1, 0.1, 0});
  EXPECT_EQ(gain->GetNormalized(), 0.75);
}

// ---------------------------------------------------------------------------
// Transport

TEST(TransportTest, SamplesPerBeat) {
  struct Case {
    bool hasTempo;
    double tempo;
    double sampleRate;
    double want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 60 / 120 * 48000 is 24000 and 60 / 90 * 44100 is 29400. NaN fails the test Tempo > 0 and so
  // gives 0 like a zero or negative tempo; in the last case the sample rate of 0 makes the product
  // 0.
  const Case cases[] = {
      {true, 120, 48000, 24000}, {true, 90, 44100, 29400},  {false, 120, 48000, 0},
      {true, 0, 48000, 0},       {true, -120, 48000, 0},    {true, nan, 48000, 0},
      {true, 60, 0, 0},
  };
  for (const Case& c : cases) {
    TransportInfo t;
    t.HasTempo = c.hasTempo;
    t.Tempo = c.tempo;
    EXPECT_EQ(t.GetSamplesPerBeat(c.sampleRate), c.want)
        << c.hasTempo << " " << c.tempo << " " << c.sampleRate;
  }
}

// ---------------------------------------------------------------------------
// Events

TEST(ContextEventsTest, ForwardToTheEventBuffer) {
  std::unique_ptr<Context> ctx = NewContext(64, nullptr);
  ctx->AddInputEvent(midi::NewNoteOn(0, 1, 1, 10));
  ctx->AddInputEvent(midi::NewNoteOn(0, 2, 1, 5));
  ctx->AddInputEvent(midi::NewNoteOn(0, 3, 1, 10));
  std::vector<midi::Event> in;
  ctx->Events().InputQueue().AppendAllEvents(in);
  ASSERT_EQ(in.size(), 3u);
  // Offsets were added as 10, 5, 10. Note 2 at 5 comes first, and notes 1 and 3 at 10 keep their
  // order of arrival.
  EXPECT_EQ(in[0].Data1, 2);
  EXPECT_EQ(in[1].Data1, 1);
  EXPECT_EQ(in[2].Data1, 3);

  ctx->Events().OutputQueue().Add(midi::NewNoteOn(1, 64, 90, 7));
  std::vector<midi::Event> out;
  std::vector<midi::Event>& same = ctx->AppendOutputEvents(out);
  EXPECT_EQ(&same, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].String(), "NoteOn{ch:1, note:64, vel:90, offset:7}");

  ctx->ClearInputEvents();
  in.clear();
  ctx->Events().InputQueue().AppendAllEvents(in);
  EXPECT_TRUE(in.empty());
  out.clear();
  ctx->AppendOutputEvents(out);
  // The event is still there after an earlier append: appending copies the queue's events without
  // removing them, and clearing the input leaves the output alone.
  EXPECT_EQ(out.size(), 1u);

  ctx->ClearOutputEvents();
  out.clear();
  ctx->AppendOutputEvents(out);
  EXPECT_TRUE(out.empty());

  ctx->AddInputEvent(midi::NewNoteOn(0, 1, 1, 0));
  ctx->Events().OutputQueue().Add(midi::NewNoteOn(0, 1, 1, 0));
  ctx->ClearAllEvents();
  in.clear();
  out.clear();
  ctx->Events().InputQueue().AppendAllEvents(in);
  ctx->AppendOutputEvents(out);
  EXPECT_TRUE(in.empty());
  EXPECT_TRUE(out.empty());

  ctx->ReserveOutputEvents(500);
  EXPECT_GE(ctx->Events().OutputQueue().Capacity(), 500u);
  ctx->ReserveOutputEvents(10);
  EXPECT_GE(ctx->Events().OutputQueue().Capacity(), 500u);
}

// ---------------------------------------------------------------------------
// Allocation

TEST(ContextAllocationTest, PerBlockPathAllocatesNothing) {
  std::unique_ptr<param::Registry> reg = param::NewRegistry();
  ASSERT_TRUE(reg->Add(param::New(1, "Gain").Build()));
  std::unique_ptr<Context> ctx = NewContext(256, reg.get());
  bus::Configuration config = bus::Stereo();
  ctx->Buses = NewMultiBusContext(ctx.get(), &config);
  // The bus entries are made before counting starts, since growing the list and copying a bus
  // description may allocate; inside the loop only their spans change.
  ctx->Buses->InputBuses.push_back(
      {{}, *config.GetBusInfo(bus::MediaType::kAudio, bus::Direction::kInput, 0)});
  ctx->Buses->OutputBuses.push_back(
      {{}, *config.GetBusInfo(bus::MediaType::kAudio, bus::Direction::kOutput, 0)});
  std::vector<float> inL(256, 1), inR(256, 1), outL(256, 1), outR(256, 1);
  std::vector<midi::Event> drained;
  // Room for more than the 100 output events queued per block below, so appending to this list
  // does not allocate either.
  drained.reserve(128);
  // The payload is shared: queueing the event copies the pointer and adds a reference, but does
  // not copy the bytes.
  auto payload = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0xF0, 0xF7});
  midi::Event sysex;
  sysex.Type = midi::EventType::SysEx;
  sysex.SysEx = payload;

  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "allocation counting is off under the sanitizers";
  base::testutil::CountingScope counting;
  for (int block = 0; block < 3; ++block) {
    // Start of a block.
    ctx->SampleRate = 48000;
    ctx->ResetParameterChanges();
    ctx->ClearAllEvents();
    ctx->Input.clear();
    ctx->Output.clear();
    // Clearing Input and Output ends the life of the spans these views refer to, so the views are
    // emptied until the channels are mapped again.
    for (BusBuffers& b : ctx->Buses->InputBuses) b.Channels = {};
    for (BusBuffers& b : ctx->Buses->OutputBuses) b.Channels = {};
    ctx->SetNumSamples(256);
    ctx->Transport = TransportInfo{};
    ctx->Transport.HasTempo = true;
    ctx->Transport.Tempo = 120;
    // Buffers.
    ctx->Input.push_back(inL);
    ctx->Input.push_back(inR);
    ctx->Output.push_back(outL);
    ctx->Output.push_back(outR);
    // Taken after the pushes; the reserved room keeps the list at one address, so the view stays
    // valid for the block.
    ctx->Buses->InputBuses[0].Channels = std::span(ctx->Input).subspan(0, 2);
    ctx->Buses->OutputBuses[0].Channels = std::span(ctx->Output).subspan(0, 2);
    // Events, within the queues' room.
    for (int i = 0; i < 127; ++i) {
      // 31 and 256 have no common factor, so the 127 offsets differ, and they arrive out of order.
      // Together with the event after the loop they fill the queue's 128 places exactly.
      ctx->AddInputEvent(midi::NewNoteOn(0, 60, 100, (i * 31) % 256));
    }
    ctx->AddInputEvent(sysex);
    // Parameter changes, beyond the 256-entry table so that it coalesces and
    // drops.
    for (int i = 0; i < 300; ++i) {
      // Identifiers 0 to 255 fill the table, 256 to 279 find no entry and are dropped (24), and 0
      // to 19 come round again and are coalesced (20).
      ctx->AddParameterChange(static_cast<uint32_t>(i % 280), 0.5, (i * 37) % 256);
    }
    ctx->SortParameterChanges();
    for (const ParameterChange& c : ctx->GetParameterChanges()) ctx->ApplyParameterChange(c);
    // Processing and output.
    (void)ctx->NumSamples();
    (void)ctx->Transport.GetSamplesPerBeat(ctx->SampleRate);
    ctx->Clear();
    for (int i = 0; i < 100; ++i) ctx->Events().OutputQueue().Add(midi::NewNoteOn(0, 1, 1, i));
    drained.clear();
    ctx->AppendOutputEvents(drained);
    drained.clear();
    ctx->ClearOutputEvents();
  }
  counting.Stop();
  EXPECT_EQ(counting.allocations(), 0);
  // The work was real.
  EXPECT_EQ(ctx->CoalescedCount(), 20);
  // Both counters describe the last block only, because each block begins with a reset.
  EXPECT_EQ(ctx->DroppedCount(), 24);
  EXPECT_EQ(outL[0], 0.0f);
  EXPECT_EQ(reg->Get(1)->GetNormalized(), 0.5);  // parameter 1 was in the table
  // The last block's input queue still holds the payload (cleared at the next
  // block start), besides the two local references.
  EXPECT_EQ(payload.use_count(), 3);
}

// Guards the test above: a counter that saw nothing would also report 0 there.
TEST(ContextAllocationTest, CounterSeesAllocations) {
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "allocation counting is off under the sanitizers";
  const long count = base::testutil::CountAllocations([] { (void)NewContext(64, nullptr); });
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace velmor::framework::process
