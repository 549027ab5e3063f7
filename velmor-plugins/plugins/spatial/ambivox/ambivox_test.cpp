// The editions and their processor, driven directly through process
// contexts, against the independent model of reference_testing.h.
#include "velmor-plugins/plugins/spatial/ambivox/ambivox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/testutil/counting.h"
#include "velmor-plugins/plugins/spatial/ambivox/reference_testing.h"
#include "velmor/pkg/framework/process/process.h"

namespace velmor::plugins::ambivox {
namespace {

namespace ref = testing_reference;
using ref::Channels;

constexpr double kRate = 48000;
constexpr int32_t kMaxBlock = 4096;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

codec CodecOf(int edition) { return static_cast<codec>(edition); }

std::string EditionName(const testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"SQEncode", "SQDecode", "QSEncode", "QSDecodeRetained"};
  return names[info.param];
}

// Harness: a processor and a context of its own, fed block by block.
struct Harness {
  explicit Harness(int edition, int32_t maxBlock = kMaxBlock)
      : edition(edition), p(newProcessor(CodecOf(edition))), ctx(process::NewContext(maxBlock, p->GetParameters())) {}

  base::Status Initialize(int32_t maxBlock = kMaxBlock) { return p->Initialize(kRate, maxBlock); }

  // Process(in, out, n): one block over the given channels.
  void Process(const std::vector<std::span<float>>& in, const std::vector<std::span<float>>& out, int64_t n) {
    ctx->Input.assign(in.begin(), in.end());
    ctx->Output.assign(out.begin(), out.end());
    ctx->SetNumSamples(n);
    p->ProcessAudio(*ctx);
  }

  // Run(in, blocks, inPlace): the whole stream, cut into blocks whose sizes
  // cycle through `blocks`. In place, the outputs share the buffers of the
  // first inputs (and the decoders' extra outputs have buffers of their own).
  Channels Run(const Channels& in, const std::vector<int64_t>& blocks, bool inPlace,
               const std::function<void(size_t)>& between = nullptr) {
    const int ins = ref::InputsOf(edition), outs = ref::OutputsOf(edition);
    const size_t total = in[0].size();
    Channels out(outs, std::vector<float>(total));
    const int buffers = inPlace ? std::max(ins, outs) : ins + outs;
    std::vector<std::vector<float>> buf(buffers, std::vector<float>(kMaxBlock));
    size_t pos = 0;
    for (size_t b = 0; pos < total; ++b) {
      if (between) between(b);
      const auto n = static_cast<size_t>(std::min<int64_t>(blocks[b % blocks.size()], total - pos));
      std::vector<std::span<float>> inputs, outputs;
      for (int j = 0; j < ins; ++j) {
        std::copy_n(in[j].begin() + pos, n, buf[j].begin());
        inputs.emplace_back(buf[j].data(), n);
      }
      for (int k = 0; k < outs; ++k) {
        const int slot = inPlace ? k : ins + k;
        if (slot >= ins) std::fill(buf[slot].begin(), buf[slot].end(), 99.0f);
        outputs.emplace_back(buf[slot].data(), n);
      }
      Process(inputs, outputs, static_cast<int64_t>(n));
      for (int k = 0; k < outs; ++k) std::copy_n(outputs[k].begin(), n, out[k].begin() + pos);
      pos += n;
    }
    return out;
  }

  int edition;
  std::unique_ptr<processor> p;
  std::unique_ptr<process::Context> ctx;
};

// Buffers: n-sample channels filled with a marker value.
struct Buffers {
  Buffers(int channels, size_t n, float fill) : data(channels, std::vector<float>(n, fill)) {}
  std::vector<std::span<float>> spans() {
    std::vector<std::span<float>> s;
    for (auto& c : data) s.emplace_back(c);
    return s;
  }
  bool allZero() const {
    for (const auto& c : data) {
      for (float v : c) {
        if (v != 0.0f || std::signbit(v)) return false;
      }
    }
    return true;
  }
  std::vector<std::vector<float>> data;
};

void ExpectMatches(const Channels& got, const std::vector<std::vector<double>>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t c = 0; c < got.size(); ++c) {
    double worst = 0;
    size_t at = 0;
    for (size_t t = 0; t < got[c].size(); ++t) {
      const double e = std::fabs(double{got[c][t]} - want[c][t]);
      if (!(e <= worst)) {
        worst = e;
        at = t;
      }
    }
    EXPECT_LE(worst, ref::kTolerance) << what << ": output " << c << " sample " << at << " is " << got[c][at]
                                      << ", the reference " << want[c][at];
  }
}

// ---------------------------------------------------------------------------
// Editions and metadata

TEST(AmbivoxProductTest, FourEditionsInFactoryOrderUnderTheVendorQRN) {
  const product::Product p = NewProduct();
  EXPECT_EQ(p.Name, "Ambivox");
  EXPECT_EQ(p.Factory.Vendor, "QRN");
  EXPECT_EQ(p.Factory.URL, "");
  EXPECT_EQ(p.Factory.Email, "");
  struct Want {
    const char* id;
    const char* name;
  };
  const Want want[] = {{"zz.tavl.sq-encode", "SQ Encode"},
                       {"zz.tavl.sq-decode", "SQ Decode"},
                       {"zz.tavl.qs-encode", "QS Encode"},
                       {"zz.tavl.qs-decode.retained", "QS Decode (Retained)"}};
  ASSERT_EQ(p.Classes.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_NE(p.Classes[i], nullptr);
    const framework::plugin::Info info = p.Classes[i]->GetInfo();
    EXPECT_EQ(info.ID, want[i].id);
    EXPECT_EQ(info.Name, want[i].name);
    EXPECT_EQ(info.Version, "1.0.0");
    EXPECT_EQ(info.Vendor, "QRN");
    EXPECT_EQ(info.Category, "Fx|Spatial");
    EXPECT_TRUE(info.ValidateUID());
  }
}

TEST(AmbivoxProductTest, EveryCreateProcessorIsAFreshInstanceOfItsEdition) {
  const product::Product p = NewProduct();
  for (size_t i = 0; i < p.Classes.size(); ++i) {
    std::unique_ptr<plugin::Processor> first = p.Classes[i]->CreateProcessor();
    std::unique_ptr<plugin::Processor> second = p.Classes[i]->CreateProcessor();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->GetBuses(), second->GetBuses());
    EXPECT_EQ(first->GetLatencySamples(), i == 3 ? 0 : 768);
    const auto in = first->GetBuses()->GetBusInfo(bus::MediaType::kAudio, bus::Direction::kInput, 0);
    ASSERT_TRUE(in.has_value());
    EXPECT_EQ(in->ChannelCount, (i & 1) != 0 ? 2 : 4);
  }
}

TEST(AmbivoxProductTest, DecodersAreTheOddCodecs) {
  EXPECT_FALSE(isDecoder(codec::sqEncode));
  EXPECT_TRUE(isDecoder(codec::sqDecode));
  EXPECT_FALSE(isDecoder(codec::qsEncode));
  EXPECT_TRUE(isDecoder(codec::qsDecodeRetained));
}

TEST(AmbivoxKernelTest, TapsFollowTheFormulaAndTheKnownValues) {
  auto taps = makeKernel();
  ASSERT_TRUE(taps) << taps.error().Message();
  ASSERT_EQ(taps->size(), 512u);
  const std::vector<float> want = ref::Taps();
  for (size_t m = 0; m < 512; ++m) {
    EXPECT_EQ(std::bit_cast<uint32_t>((*taps)[m]), std::bit_cast<uint32_t>(want[m])) << "tap " << m;
  }
  // Even offsets from the centre, the centre and tap 0 are 0.
  for (size_t m = 0; m < 512; m += 2) EXPECT_EQ((*taps)[m], 0.0f) << "tap " << m;
  // Weighted by the window's rising half: not antisymmetric.
  EXPECT_NEAR((*taps)[257], 0.57647336, 5e-8);
  EXPECT_NEAR((*taps)[255], -0.56944215, 5e-8);
  EXPECT_NEAR((*taps)[1], -4.2297e-8, 5e-12);
  EXPECT_NEAR((*taps)[511], 0.0044937, 5e-8);
  // The input bound relies on the taps' magnitudes summing to less than 4.
  double sum = 0;
  for (float t : *taps) sum += std::fabs(t);
  EXPECT_LT(sum, 4.0);
}

// Samples as the editions read them: non-finite ones as 0, finite ones as
// they are up to the bound and as the bound beyond it, signs and zeros kept.
TEST(AmbivoxInputTest, SamplesAreReadWithinTheBound) {
  const float bound = kInputBound, largest = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    float in, want;
  };
  const Case cases[] = {
      {0.0f, 0.0f},
      {-0.0f, -0.0f},
      {tiny, tiny},
      {-0.5f, -0.5f},
      {1e30f, 1e30f},
      {bound, bound},
      {-bound, -bound},
      {std::nextafter(bound, largest), bound},
      {-std::nextafter(bound, largest), -bound},
      {3e38f, bound},
      {largest, bound},
      {-largest, -bound},
      {kInf, 0.0f},
      {-kInf, 0.0f},
      {kNaN, 0.0f},
      {-kNaN, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::bit_cast<uint32_t>(safeSample(c.in)), std::bit_cast<uint32_t>(c.want)) << c.in;
  }
}

// ---------------------------------------------------------------------------
// Per edition: static answers, the reference, bad input

class AmbivoxEditionTest : public testing::TestWithParam<int> {};

TEST_P(AmbivoxEditionTest, StaticAnswersBusesAndPrograms) {
  const int e = GetParam();
  auto p = newProcessor(CodecOf(e));
  EXPECT_EQ(p->GetLatencySamples(), e == ref::kQSDecodeRetained ? 0 : 768);
  ASSERT_NE(p->GetParameters(), nullptr);
  EXPECT_EQ(p->GetParameters()->Count(), 0);

  bus::Configuration* buses = p->GetBuses();
  ASSERT_NE(buses, nullptr);
  EXPECT_EQ(buses->GetBusCount(bus::MediaType::kAudio, bus::Direction::kInput), 1);
  EXPECT_EQ(buses->GetBusCount(bus::MediaType::kAudio, bus::Direction::kOutput), 1);
  EXPECT_EQ(buses->GetBusCount(bus::MediaType::kEvent, bus::Direction::kInput), 0);
  EXPECT_EQ(buses->GetBusCount(bus::MediaType::kEvent, bus::Direction::kOutput), 0);
  const auto in = buses->GetBusInfo(bus::MediaType::kAudio, bus::Direction::kInput, 0);
  const auto out = buses->GetBusInfo(bus::MediaType::kAudio, bus::Direction::kOutput, 0);
  ASSERT_TRUE(in && out);
  const bool decoder = (e & 1) != 0;
  EXPECT_EQ(in->Name, decoder ? "Stereo In" : "Quad In");
  EXPECT_EQ(in->ChannelCount, decoder ? 2 : 4);
  EXPECT_EQ(out->Name, decoder ? "Quad Out" : "Stereo Out");
  EXPECT_EQ(out->ChannelCount, decoder ? 4 : 2);
  for (const bus::Info* b : {&*in, &*out}) {
    EXPECT_EQ(b->BusType, bus::Type::kMain);
    EXPECT_TRUE(b->IsActive);
    EXPECT_TRUE(b->DefaultActive());
  }

  const plugin::FactoryProgramList programs = p->FactoryPrograms();
  EXPECT_EQ(programs.ID, 0);
  EXPECT_EQ(programs.Name, "Ambivox");
  EXPECT_EQ(programs.ParameterID, 0u);
  EXPECT_EQ(programs.Names, (std::vector<std::string>{"default"}));
  EXPECT_EQ(programs.DefaultIndex, 0);
}

// The stream through host blocks of varying sizes, separate or shared
// buffers. A program selection, an activation while active and a repeated
// switch-on of processing do not disturb it; a deactivation and a smaller
// set-up start it afresh, so from each of them on the output is the
// reference of the input from there on (and the set-up keeps the larger
// block buffers).
TEST_P(AmbivoxEditionTest, MatchesTheReferenceAcrossBlocksAndSetUps) {
  const int e = GetParam();
  const std::vector<int64_t> blocks = {1, 37, 512, 4096};
  const Channels in = ref::Noise(ref::InputsOf(e), 2 * (1 + 37 + 512 + 4096) + 500, 7 + e);
  // Blocks 3 and 5 begin at samples 550 and 4647.
  const size_t restarts[] = {0, 1 + 37 + 512, 1 + 37 + 512 + 4096 + 1, in[0].size()};
  std::vector<std::vector<double>> want(ref::OutputsOf(e));
  for (size_t r = 0; r + 1 < std::size(restarts); ++r) {
    Channels piece;
    for (const auto& c : in) piece.emplace_back(c.begin() + restarts[r], c.begin() + restarts[r + 1]);
    const auto part = ref::Reference(e, piece);
    for (size_t k = 0; k < want.size(); ++k) want[k].insert(want[k].end(), part[k].begin(), part[k].end());
  }
  for (bool inPlace : {false, true}) {
    Harness h(e);
    ASSERT_TRUE(h.Initialize());
    ASSERT_TRUE(h.p->SetProcessing(true));
    const Channels got = h.Run(in, blocks, inPlace, [&](size_t block) {
      if (block == 2) {
        h.p->ApplyFactoryProgram(0);
        ASSERT_TRUE(h.p->SetActive(true));
        ASSERT_TRUE(h.p->SetProcessing(true));
      }
      if (block == 3) {
        ASSERT_TRUE(h.p->SetActive(false));
        ASSERT_TRUE(h.p->SetActive(true));
      }
      if (block == 5) {
        ASSERT_TRUE(h.Initialize(64));
      }
    });
    ExpectMatches(got, want, inPlace ? "in place" : "separate buffers");
  }
}

TEST_P(AmbivoxEditionTest, WrongChannelCountsAndShortChannelsGiveSilence) {
  const int e = GetParam();
  Harness h(e);
  ASSERT_TRUE(h.Initialize());
  const int ins = ref::InputsOf(e), outs = ref::OutputsOf(e);
  struct Case {
    int inputs, outputs;
    size_t inLength, outLength;
  };
  const Case cases[] = {
      {ins, 6 - outs, 256, 256},  // the other kind's outputs
      {6 - ins, outs, 256, 256},  // the other kind's inputs
      {ins - 1, outs, 256, 256},
      {0, 0, 256, 256},
      {ins, 0, 256, 256},
      {ins, outs, 100, 256},  // inputs shorter than the block
      {ins, outs, 256, 100},  // outputs shorter than the block
  };
  for (const Case& c : cases) {
    Buffers input(c.inputs, c.inLength, 0.5f), output(c.outputs, c.outLength, 7.0f);
    h.Process(input.spans(), output.spans(), 256);
    EXPECT_TRUE(output.allZero()) << c.inputs << " in, " << c.outputs << " out, lengths " << c.inLength << "/"
                                  << c.outLength;
  }
}

TEST_P(AmbivoxEditionTest, BadSetUpsAreRefusedWithTheirValues) {
  const int e = GetParam();
  struct Case {
    double rate;
    int32_t block;
    const char* message;
  };
  const Case cases[] = {
      {0, 512, "invalid Ambivox setup 0 Hz, 512 frames"},
      {-48000, 512, "invalid Ambivox setup -48000 Hz, 512 frames"},
      {3.5e38, 512, "invalid Ambivox setup 3.5e+38 Hz, 512 frames"},
      {std::numeric_limits<double>::quiet_NaN(), 512, "invalid Ambivox setup NaN Hz, 512 frames"},
      {std::numeric_limits<double>::infinity(), 512, "invalid Ambivox setup +Inf Hz, 512 frames"},
      {44100, 0, "invalid Ambivox setup 44100 Hz, 0 frames"},
      {44100, -1, "invalid Ambivox setup 44100 Hz, -1 frames"},
  };
  Harness h(e);
  for (const Case& c : cases) {
    const base::Status st = h.p->Initialize(c.rate, c.block);
    ASSERT_FALSE(st) << c.message;
    EXPECT_EQ(st.error().Message(), c.message);
  }
  // Nothing was built: the editions with a phase network are still silent.
  if (e != ref::kQSDecodeRetained) {
    Buffers input(ref::InputsOf(e), 64, 0.5f), output(ref::OutputsOf(e), 64, 7.0f);
    h.Process(input.spans(), output.spans(), 64);
    EXPECT_TRUE(output.allZero());
  }
  EXPECT_TRUE(h.p->Initialize(3.4028234663852886e38, 1));  // the largest rate
  EXPECT_TRUE(h.p->Initialize(1e-300, 1));
}

TEST_P(AmbivoxEditionTest, ProcessAudioAllocatesAndLocksNothing) {
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "counting is off under the sanitizers";
  const int e = GetParam();
  Harness h(e);
  ASSERT_TRUE(h.Initialize());
  Buffers input(ref::InputsOf(e), kMaxBlock, 0.25f), output(ref::OutputsOf(e), kMaxBlock, 0.0f);
  const auto in = input.spans();
  const auto out = output.spans();
  h.Process(in, out, kMaxBlock);  // warm-up
  base::testutil::CountingScope counting;
  for (int64_t n : {int64_t{1}, int64_t{37}, int64_t{512}, int64_t{kMaxBlock}, int64_t{0}}) {
    for (size_t c = 0; c < in.size(); ++c) h.ctx->Input[c] = in[c].first(static_cast<size_t>(n));
    for (size_t c = 0; c < out.size(); ++c) h.ctx->Output[c] = out[c].first(static_cast<size_t>(n));
    h.ctx->SetNumSamples(n);
    h.p->ProcessAudio(*h.ctx);
  }
  h.ctx->SetNumSamples(kMaxBlock + 1);  // refused: silence
  h.p->ProcessAudio(*h.ctx);
  counting.Stop();
  EXPECT_EQ(counting.allocations(), 0);
  EXPECT_EQ(counting.locks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editions, AmbivoxEditionTest, testing::Values(0, 1, 2, 3), EditionName);

// ---------------------------------------------------------------------------
// The editions with a phase network

class AmbivoxPhaseNetworkTest : public testing::TestWithParam<int> {};

TEST_P(AmbivoxPhaseNetworkTest, SilentUntilInitialized) {
  const int e = GetParam();
  Harness h(e);
  Buffers input(ref::InputsOf(e), 300, 1.0f), output(ref::OutputsOf(e), 300, 7.0f);
  h.Process(input.spans(), output.spans(), 300);
  EXPECT_TRUE(output.allZero());
}

TEST_P(AmbivoxPhaseNetworkTest, BlocksLongerThanTheSetUpGiveSilence) {
  const int e = GetParam();
  Harness h(e);
  ASSERT_TRUE(h.Initialize(64));
  Buffers input(ref::InputsOf(e), 65, 1.0f), output(ref::OutputsOf(e), 65, 7.0f);
  h.Process(input.spans(), output.spans(), 65);
  EXPECT_TRUE(output.allZero());
  // Blocks within the set-up still run.
  Buffers small(ref::InputsOf(e), 64, 1.0f), smallOut(ref::OutputsOf(e), 64, 7.0f);
  h.Process(small.spans(), smallOut.spans(), 64);
  EXPECT_FALSE(std::isnan(smallOut.data[0][0]));
  EXPECT_NE(smallOut.data[0][0], 7.0f);
}

// Switching processing off and on, as a host may on its audio thread, clears
// the delay lines and the convolutions without allocating or locking: after
// loud audio that stopped inside a block, silence in gives exact zeros out.
// Switching on again while processing clears nothing.
TEST_P(AmbivoxPhaseNetworkTest, TheProcessingSwitchStartsFromSilenceInRealTime) {
  const int e = GetParam();
  Harness h(e);
  ASSERT_TRUE(h.Initialize());
  ASSERT_TRUE(h.p->SetProcessing(true));
  Buffers loud(ref::InputsOf(e), 300, 1.0f), silence(ref::InputsOf(e), 2048, 0.0f);
  Buffers output(ref::OutputsOf(e), 2048, 7.0f);
  const auto out = output.spans();
  std::vector<std::span<float>> first;
  for (const auto& c : out) first.push_back(c.first(300));
  h.Process(loud.spans(), first, 300);
  const auto quiet = silence.spans();

  ASSERT_TRUE(h.p->SetProcessing(true));  // already on: the loud audio stays
  h.Process(quiet, out, 2048);
  EXPECT_FALSE(output.allZero());

  h.Process(loud.spans(), first, 300);
  base::testutil::CountingScope counting;
  ASSERT_TRUE(h.p->SetProcessing(false));
  ASSERT_TRUE(h.p->SetProcessing(true));
  h.Process(quiet, out, 2048);
  counting.Stop();
  EXPECT_TRUE(output.allZero());
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "counting is off under the sanitizers";
  EXPECT_EQ(counting.allocations(), 0);
  EXPECT_EQ(counting.locks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editions, AmbivoxPhaseNetworkTest, testing::Values(0, 1, 2), EditionName);

// ---------------------------------------------------------------------------
// Known answers

TEST(AmbivoxRetainedTest, DecodesAtOnceWithoutSetUpAndReadsNonFiniteAsZero) {
  Harness h(ref::kQSDecodeRetained);
  std::vector<float> l = {1, 0, kNaN, kInf, -kInf, 1, 1, 1};
  std::vector<float> r = {0, 1, 0, 0, 0, kNaN, kInf, -kInf};
  Buffers out(4, l.size(), 7.0f);
  h.Process({std::span<float>(l), std::span<float>(r)}, out.spans(), static_cast<int64_t>(l.size()));
  const float a = 0.924f, b = 0.383f;
  const float want[8][4] = {{a, b, -a, b}, {b, a, -b, a}, {0, 0, -0.0f, 0}, {0, 0, -0.0f, 0},
                            {0, 0, -0.0f, 0}, {a, b, -a, b}, {a, b, -a, b}, {a, b, -a, b}};
  for (size_t i = 0; i < l.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(std::bit_cast<uint32_t>(out.data[c][i]), std::bit_cast<uint32_t>(want[i][c]))
          << "sample " << i << " output " << c << ": " << out.data[c][i];
    }
  }
}

TEST(AmbivoxRetainedTest, OutputsMayShareTheInputBuffers) {
  Harness h(ref::kQSDecodeRetained);
  std::vector<float> l = {1, 0.5f}, r = {0, -0.25f}, o2(2), o3(2);
  h.Process({std::span<float>(l), std::span<float>(r)},
            {std::span<float>(l), std::span<float>(r), std::span<float>(o2), std::span<float>(o3)}, 2);
  const double a = 0.924, b = 0.383;
  EXPECT_EQ(l[0], static_cast<float>(a));
  EXPECT_EQ(r[0], static_cast<float>(b));
  EXPECT_EQ(l[1], static_cast<float>(b * -0.25 + a * 0.5));
  EXPECT_EQ(r[1], static_cast<float>(a * -0.25 + b * 0.5));
  EXPECT_EQ(o2[1], -l[1]);
  EXPECT_EQ(o3[1], r[1]);
}

// An impulse on input 0 of "SQ Decode" leaves output 0 exactly 768 samples
// later and nowhere earlier. A larger set-up starts afresh: an impulse in
// flight is dropped, and one after it arrives 768 samples after itself.
TEST(AmbivoxSQDecodeTest, AnImpulseArrivesExactly768SamplesLater) {
  Harness h(ref::kSQDecode);
  ASSERT_TRUE(h.Initialize(256));
  Channels in(2, std::vector<float>(2400, 0.0f));
  in[0][0] = 1;
  in[0][900] = 1;  // dropped by the set-up at sample 1024
  in[0][1100] = 1;
  const Channels out = h.Run(in, {256}, false, [&](size_t block) {
    if (block == 4) {
      ASSERT_TRUE(h.Initialize(1024));
    }
  });
  for (size_t t = 0; t < 2400; ++t) {
    EXPECT_EQ(out[0][t], t == 768 || t == 1868 ? 1.0f : 0.0f) << "sample " << t;
    EXPECT_EQ(out[1][t], 0.0f) << "sample " << t;
  }
}

// The QS encoder's totals: a front-right source reaches the left total at b
// and the right total at a; a left-back source reaches both totals only
// through the phase-shifted path (the filter's centre tap is 0), a in the
// left and -b in the right.
TEST(AmbivoxQSEncodeTest, FrontsAreDirectAndBacksArePhaseShifted) {
  const std::vector<float> taps = ref::Taps();
  const double a = 0.924, b = 0.383;
  {
    Harness h(ref::kQSEncode);
    ASSERT_TRUE(h.Initialize());
    Channels in(4, std::vector<float>(1000, 0.0f));
    in[1][0] = 1;  // right front
    const Channels out = h.Run(in, {512}, false);
    EXPECT_EQ(out[0][768], static_cast<float>(b));
    EXPECT_EQ(out[1][768], static_cast<float>(a));
    for (size_t t = 0; t < 1000; ++t) {
      if (t != 768) {
        EXPECT_EQ(out[0][t], 0.0f) << t;
      }
    }
  }
  {
    Harness h(ref::kQSEncode);
    ASSERT_TRUE(h.Initialize());
    Channels in(4, std::vector<float>(1100, 0.0f));
    in[2][0] = 1;  // left back
    const Channels out = h.Run(in, {512}, false);
    EXPECT_NEAR(out[0][768], 0.0, 1e-6);
    EXPECT_NEAR(out[1][768], 0.0, 1e-6);
    EXPECT_NEAR(out[0][769], a * taps[257], 1e-6);
    EXPECT_NEAR(out[1][769], -b * taps[257], 1e-6);
    EXPECT_NEAR(out[0][767], a * taps[255], 1e-6);
    EXPECT_NEAR(out[1][767], -b * taps[255], 1e-6);
  }
}

}  // namespace
}  // namespace velmor::plugins::ambivox
