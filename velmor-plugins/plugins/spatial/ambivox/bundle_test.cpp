// The shipped bundle as a host sees it: dlopen of the built module, and
// every call through the VST 3 tables of our test host. Classes, buses,
// latencies and programs; audio against the independent model of
// reference_testing.h; and the editor view under a private Xvfb.
#include <gtest/gtest.h>
#include <nettle/md5.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/testutil/counting.h"
#include "velmor-plugins/plugins/spatial/ambivox/captions.h"
#include "velmor-plugins/plugins/spatial/ambivox/reference_testing.h"
#include "velmor-plugins/plugins/spatial/ambivox/screen_testing.h"
#include "velmor/pkg/vst3/vst3.h"
#include "velmor/testutil/host.h"

namespace velmor::plugins::ambivox {
namespace {

namespace ref = testing_reference;
using namespace velmor::vst3;  // NOLINT: the VST 3 names read best unqualified here
using ref::Channels;
using testutil::HostContext;
using testutil::IIDArg;
using testutil::Module;
using testutil::Query;

const char kModule[] = AMBIVOX_BUNDLE_DIR "/Contents/x86_64-linux/Ambivox.so";

constexpr int32_t kMaxBlock = 4096;

struct ClassWant {
  const char* id;
  const char* name;
  int inputs, outputs;
  uint32_t latency, tail;
};
const ClassWant kClasses[] = {
    {"zz.tavl.sq-encode", "SQ Encode", 4, 2, 768, 767},
    {"zz.tavl.sq-decode", "SQ Decode", 2, 4, 768, 767},
    {"zz.tavl.qs-encode", "QS Encode", 4, 2, 768, 767},
    {"zz.tavl.qs-decode.retained", "QS Decode (Retained)", 2, 4, 0, 0},
};

// ClassID(id): the MD5 digest of the identifier string with the version bits
// 0100 in byte 6 and the variant bits 10 in byte 8.
std::array<uint8_t, 16> ClassID(const std::string& id) {
  std::array<uint8_t, 16> d{};
  md5_ctx c;
  md5_init(&c);
  md5_update(&c, id.size(), reinterpret_cast<const uint8_t*>(id.data()));
  md5_digest(&c, d.size(), d.data());
  d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x40);
  d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);
  return d;
}

std::string EditionName(const testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"SQEncode", "SQDecode", "QSEncode", "QSDecodeRetained"};
  return names[info.param];
}

// The module, loaded once for the whole binary and never unloaded: its
// caches (processor features, view handles) live until unload by design, and
// the leak check at exit must still find them through the module's globals.
class Bundle {
 public:
  static Bundle& Get() {
    static Bundle* bundle = new Bundle;
    return *bundle;
  }
  Module* module() { return module_.get(); }
  Steinberg_IPluginFactory* factory() { return factory_; }
  const std::string& error() const { return error_; }

 private:
  Bundle() {
    module_ = Module::Open(kModule, &error_);
    if (module_ == nullptr) return;
    if (!module_->Entry()) error_ = "ModuleEntry failed";
    factory_ = module_->Factory();
    if (factory_ == nullptr) error_ = "no factory";
  }
  std::unique_ptr<Module> module_;
  Steinberg_IPluginFactory* factory_ = nullptr;
  std::string error_;
};

// Instance: one instance of an edition, initialised, driven as a host does.
class Instance {
 public:
  explicit Instance(int edition) {
    Steinberg_IPluginFactory* f = Bundle::Get().factory();
    const std::array<uint8_t, 16> cid = ClassID(kClasses[edition].id);
    void* obj = nullptr;
    if (f->lpVtbl->createInstance(f, reinterpret_cast<const char*>(cid.data()), IIDArg(Steinberg_Vst_IComponent_iid),
                                  &obj) != kResultOk) {
      return;
    }
    component = static_cast<Steinberg_Vst_IComponent*>(obj);
    audio = Query<Steinberg_Vst_IAudioProcessor>(component, Steinberg_Vst_IAudioProcessor_iid);
    controller = Query<Steinberg_Vst_IEditController>(component, Steinberg_Vst_IEditController_iid);
    initialized = component->lpVtbl->initialize(component, context.get());
  }
  ~Instance() {
    if (component == nullptr) return;
    if (processing) audio->lpVtbl->setProcessing(audio, 0);
    if (active) component->lpVtbl->setActive(component, 0);
    component->lpVtbl->terminate(component);
    if (controller != nullptr) testutil::Release(controller);
    if (audio != nullptr) testutil::Release(audio);
    testutil::Release(component);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool ok() const { return component != nullptr && audio != nullptr && controller != nullptr && initialized == 0; }

  tresult Setup(int32_t maxBlock, double rate = 48000) {
    Steinberg_Vst_ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
    return audio->lpVtbl->setupProcessing(audio, &setup);
  }

  // Start(maxBlock): set-up, activation and processing switched on.
  bool Start(int32_t maxBlock = kMaxBlock) {
    if (Setup(maxBlock) != kResultOk) return false;
    active = component->lpVtbl->setActive(component, 1) == kResultOk;
    processing = audio->lpVtbl->setProcessing(audio, 1) == kResultOk;
    return active && processing;
  }

  // Process(in, out, n): one host block with one bus each way.
  tresult Process(std::vector<float*> in, std::vector<float*> out, int32_t n, int32_t inChannels = -1) {
    Steinberg_Vst_AudioBusBuffers inBus{};
    inBus.numChannels = inChannels >= 0 ? inChannels : static_cast<int32_t>(in.size());
    inBus.channelBuffers32 = in.data();
    Steinberg_Vst_AudioBusBuffers outBus{};
    outBus.numChannels = static_cast<int32_t>(out.size());
    outBus.channelBuffers32 = out.data();
    Steinberg_Vst_ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = n;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    return audio->lpVtbl->process(audio, &data);
  }

  // Run(in, outputs, blocks, inPlace): the stream in host blocks whose sizes
  // cycle through `blocks`; in place, output k uses the buffer of input k
  // where there is one.
  Channels Run(const Channels& in, int outputs, const std::vector<int32_t>& blocks, bool inPlace) {
    const size_t ins = in.size(), total = in[0].size();
    Channels out(outputs, std::vector<float>(total, 0.0f));
    std::vector<std::vector<float>> buf(ins + outputs, std::vector<float>(kMaxBlock));
    size_t pos = 0;
    for (size_t b = 0; pos < total; ++b) {
      const auto n = static_cast<size_t>(std::min<size_t>(static_cast<size_t>(blocks[b % blocks.size()]), total - pos));
      std::vector<float*> inPtr, outPtr;
      for (size_t j = 0; j < ins; ++j) {
        std::copy_n(in[j].begin() + pos, n, buf[j].begin());
        inPtr.push_back(buf[j].data());
      }
      for (int k = 0; k < outputs; ++k) {
        const size_t slot = inPlace && static_cast<size_t>(k) < ins ? static_cast<size_t>(k) : ins + k;
        if (slot >= ins) std::fill(buf[slot].begin(), buf[slot].end(), 99.0f);
        outPtr.push_back(buf[slot].data());
      }
      EXPECT_EQ(Process(inPtr, outPtr, static_cast<int32_t>(n)), kResultOk);
      for (int k = 0; k < outputs; ++k) std::copy_n(outPtr[k], n, out[k].begin() + pos);
      pos += n;
    }
    return out;
  }

  HostContext context;
  Steinberg_Vst_IComponent* component = nullptr;
  Steinberg_Vst_IAudioProcessor* audio = nullptr;
  Steinberg_Vst_IEditController* controller = nullptr;
  tresult initialized = -100;
  bool active = false;
  bool processing = false;
};

// BundleTest<Base>: a test of the loaded bundle; fails at once when the
// bundle did not load.
template <class Base>
class BundleTest : public Base {
 protected:
  void SetUp() override {
    if (Bundle::Get().factory() == nullptr) FAIL() << "the bundle did not load: " << Bundle::Get().error();
  }
};

class AmbivoxBundleTest : public BundleTest<testing::Test> {};

// ---------------------------------------------------------------------------
// Classes, buses, programs, latency

TEST_F(AmbivoxBundleTest, TheFactoryListsTheFourEditions) {
  const testutil::ModuleReport r = testutil::Walk(*Bundle::Get().module());
  EXPECT_EQ(r.vendor, "QRN");
  EXPECT_EQ(r.url, "");
  EXPECT_EQ(r.email, "");
  ASSERT_EQ(r.classes.size(), 4u);
  ASSERT_EQ(r.instances.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const ClassWant& want = kClasses[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(r.classes[i].name, want.name);
    EXPECT_EQ(r.classes[i].cid, ClassID(want.id));
    EXPECT_EQ(r.classes[i].category, "Audio Module Class");
    EXPECT_EQ(r.classes[i].cardinality, 0x7FFFFFFF);
    const testutil::InstanceReport& inst = r.instances[i];
    EXPECT_EQ(inst.initialize, 0);
    const bool decoder = want.inputs == 2;
    EXPECT_EQ(inst.buses, (std::vector<std::string>{
                              decoder ? "in audio Stereo In 2 1" : "in audio Quad In 4 1",
                              decoder ? "out audio Quad Out 4 1" : "out audio Stereo Out 2 1",
                          }));
    // One parameter: the program list, automatable, a list, the program
    // change; one program, so no steps.
    EXPECT_EQ(inst.parameters, (std::vector<std::string>{"0 Program 32777 0"}));
    EXPECT_EQ(inst.programLists, 1);
    EXPECT_EQ(inst.programListName, "Ambivox");
    EXPECT_EQ(inst.programNames, (std::vector<std::string>{"default"}));
    EXPECT_EQ(inst.unitName, "Ambivox");
    EXPECT_EQ(inst.setState, 0);
    EXPECT_EQ(inst.terminate, 0);
    EXPECT_EQ(inst.finalCount, 0u);
  }
}

TEST_F(AmbivoxBundleTest, LatencyAndTailOfEveryEdition) {
  for (int e = 0; e < 4; ++e) {
    SCOPED_TRACE(kClasses[e].name);
    Instance inst(e);
    ASSERT_TRUE(inst.ok());
    EXPECT_EQ(inst.audio->lpVtbl->getLatencySamples(inst.audio), kClasses[e].latency);
    EXPECT_EQ(inst.audio->lpVtbl->getTailSamples(inst.audio), kClasses[e].tail);
    ASSERT_TRUE(inst.Start());
    EXPECT_EQ(inst.audio->lpVtbl->getLatencySamples(inst.audio), kClasses[e].latency);
    EXPECT_EQ(inst.audio->lpVtbl->getTailSamples(inst.audio), kClasses[e].tail);
  }
}

TEST_F(AmbivoxBundleTest, SetUpsOutOfRangeAreRefused) {
  for (int e = 0; e < 4; ++e) {
    SCOPED_TRACE(kClasses[e].name);
    Instance inst(e);
    ASSERT_TRUE(inst.ok());
    EXPECT_EQ(inst.Setup(512, 0), kResultFalse);
    EXPECT_EQ(inst.Setup(512, -44100), kResultFalse);
    EXPECT_EQ(inst.Setup(512, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
    EXPECT_EQ(inst.Setup(512, std::numeric_limits<double>::infinity()), kResultFalse);
    EXPECT_EQ(inst.Setup(512, 44100), kResultOk);
  }
}

// ---------------------------------------------------------------------------
// Audio

class AmbivoxBundleAudioTest : public BundleTest<testing::TestWithParam<int>> {};

// ExpectNear(got, want, tolerance, from, to): every output sample from `from`
// up to `to` (or the end) lies within the tolerance of the reference; the
// worst sample of each channel is reported.
void ExpectNear(const Channels& got, const std::vector<std::vector<double>>& want, double tolerance, size_t from = 0,
                size_t to = std::numeric_limits<size_t>::max()) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t c = 0; c < got.size(); ++c) {
    const std::span<const float> g = std::span<const float>(got[c]).first(std::min(to, got[c].size()));
    double worst = 0;
    size_t at = from;
    for (size_t t = from; t < g.size(); ++t) {
      const double err = std::fabs(double{g[t]} - want[c][t]);
      if (!(err <= worst)) {
        worst = err;
        at = t;
      }
    }
    if (at < g.size()) {
      EXPECT_LE(worst, tolerance) << "output " << c << " sample " << at << " is " << got[c][at] << ", the reference "
                                  << want[c][at];
    }
  }
}

TEST_P(AmbivoxBundleAudioTest, MatchesTheReferenceInHostBlocksOfVaryingSizes) {
  const int e = GetParam();
  const Channels in = ref::Noise(kClasses[e].inputs, 2 * (1 + 37 + 512 + 4096) + 300, 31 + e);
  const auto want = ref::Reference(e, in);
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
    Instance inst(e);
    ASSERT_TRUE(inst.ok());
    ASSERT_TRUE(inst.Start());
    ExpectNear(inst.Run(in, kClasses[e].outputs, {1, 37, 512, 4096}, inPlace), want, ref::kTolerance);
  }
}

// Wrong channel counts and blocks longer than the set-up give silence.
TEST_P(AmbivoxBundleAudioTest, BadBlocksGiveSilence) {
  const int e = GetParam();
  const int ins = kClasses[e].inputs, outs = kClasses[e].outputs;
  Instance inst(e);
  ASSERT_TRUE(inst.ok());
  ASSERT_TRUE(inst.Start(256));
  std::vector<std::vector<float>> in(ins, std::vector<float>(1024, 0.5f));
  std::vector<std::vector<float>> out(outs, std::vector<float>(1024, 7.0f));
  std::vector<float*> inPtr, outPtr;
  for (auto& c : in) inPtr.push_back(c.data());
  for (auto& c : out) outPtr.push_back(c.data());
  auto silent = [&](int32_t n) {
    for (auto& c : out) {
      for (int32_t i = 0; i < n; ++i) {
        if (c[i] != 0.0f) return false;
      }
    }
    return true;
  };
  // The host's input bus claims a channel fewer than the edition's.
  EXPECT_EQ(inst.Process(inPtr, outPtr, 256, ins - 1), kResultOk);
  EXPECT_TRUE(silent(256));
  if (e != ref::kQSDecodeRetained) {
    for (auto& c : out) std::fill(c.begin(), c.end(), 7.0f);
    EXPECT_EQ(inst.Process(inPtr, outPtr, 257), kResultOk);
    EXPECT_TRUE(silent(257));
  }
}

// Switching processing off and on, which a host may do on its audio thread
// between blocks, takes no lock. (The bundle's allocations go to its own
// allocator and escape the count here; the processor's tests count them.)
TEST_P(AmbivoxBundleAudioTest, TheProcessingSwitchTakesNoLock) {
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "counting is off under the sanitizers";
  const int e = GetParam();
  const int ins = kClasses[e].inputs, outs = kClasses[e].outputs;
  Instance inst(e);
  ASSERT_TRUE(inst.ok());
  ASSERT_TRUE(inst.Start(512));
  std::vector<std::vector<float>> in(ins, std::vector<float>(512, 0.5f)), out(outs, std::vector<float>(512));
  std::vector<float*> inPtr, outPtr;
  for (auto& c : in) inPtr.push_back(c.data());
  for (auto& c : out) outPtr.push_back(c.data());
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(inst.Process(inPtr, outPtr, 512), kResultOk);
    base::testutil::CountingScope counting;
    const tresult off = inst.audio->lpVtbl->setProcessing(inst.audio, 0);
    const tresult on = inst.audio->lpVtbl->setProcessing(inst.audio, 1);
    counting.Stop();
    EXPECT_EQ(off, kResultOk);
    EXPECT_EQ(on, kResultOk);
    EXPECT_EQ(counting.locks(), 0) << "round " << round;
  }
}

// SoundEnd(out): one past the last non-zero sample of any channel; 0 for
// silence.
size_t SoundEnd(const Channels& out) {
  size_t end = 0;
  for (const auto& c : out) {
    for (size_t t = c.size(); t > end; --t) {
      if (c[t - 1] != 0.0f) {
        end = t;
        break;
      }
    }
  }
  return end;
}

// Noise that stops: after the last input sample the output of every edition
// ends within its latency and reported tail, and then stays exactly 0. The
// ring is longest, exactly the tail, when the last sample opens one of the
// convolution's 512-sample blocks (stops 1, 513 and 1537), which the host's
// blocks do not affect: the convolution counts its blocks from the start of
// processing.
TEST_P(AmbivoxBundleAudioTest, TheReportedTailIsTheLongestRingAfterTheInputStops) {
  const int e = GetParam();
  const size_t stops[] = {1, 2, 300, 511, 512, 513, 1000, 1536, 1537};
  int64_t longest = std::numeric_limits<int64_t>::min();
  for (size_t stop : stops) {
    SCOPED_TRACE(testing::Message() << "input stops after " << stop << " samples");
    Instance inst(e);
    ASSERT_TRUE(inst.ok());
    ASSERT_TRUE(inst.Start());
    const auto latency = static_cast<int64_t>(inst.audio->lpVtbl->getLatencySamples(inst.audio));
    const auto tail = static_cast<int64_t>(inst.audio->lpVtbl->getTailSamples(inst.audio));
    Channels in = ref::Noise(kClasses[e].inputs, stop + 3000, 43 + e);
    for (auto& c : in) {
      for (size_t t = 0; t < c.size(); ++t) {
        if (t >= stop) {
          c[t] = 0;
        } else if (!std::isfinite(c[t])) {
          c[t] = 0.5f;
        }
      }
    }
    const Channels out = inst.Run(in, kClasses[e].outputs, {37, 512, 4096}, false);
    const int64_t ring = static_cast<int64_t>(SoundEnd(out)) - static_cast<int64_t>(stop) - latency;
    EXPECT_LE(ring, tail);
    longest = std::max(longest, ring);
  }
  EXPECT_EQ(longest, int64_t{kClasses[e].tail});
}

// Inputs within the bound are processed as they are. Scaled by a power of
// two, the noise gives exactly as much more (or less) output, bit for bit
// (every rounding step scales with it), while the noise itself matches the
// direct-convolution reference; scaled by 1e30 it matches the reference at
// that scale.
TEST_P(AmbivoxBundleAudioTest, InputsWithinTheBoundKeepTheirBits) {
  const int e = GetParam();
  const int outs = kClasses[e].outputs;
  const std::vector<int32_t> blocks = {1000, 37, 512};
  const Channels noise = ref::Noise(kClasses[e].inputs, 3000, 67 + e);
  // run(scale): the input, the noise times the scale, and its output (none
  // when the instance does not start).
  auto run = [&](float scale) {
    Channels in = noise;
    for (auto& c : in) {
      for (float& v : c) v *= scale;
    }
    Instance inst(e);
    if (!inst.ok() || !inst.Start()) return std::make_pair(in, Channels{});
    return std::make_pair(in, inst.Run(in, outs, blocks, false));
  };
  const Channels unit = run(1.0f).second;
  ASSERT_EQ(unit.size(), static_cast<size_t>(outs));
  ExpectNear(unit, ref::Reference(e, noise), ref::kTolerance);
  for (float scale : {ref::kInputBound, 0x1p+64f, 0x1p-60f}) {
    SCOPED_TRACE(testing::Message() << "noise times " << scale);
    const Channels got = run(scale).second;
    ASSERT_EQ(got.size(), static_cast<size_t>(outs));
    for (int c = 0; c < outs; ++c) {
      for (size_t t = 0; t < got[c].size(); ++t) {
        ASSERT_EQ(std::bit_cast<uint32_t>(got[c][t]), std::bit_cast<uint32_t>(unit[c][t] * scale))
            << "output " << c << " sample " << t << " is " << got[c][t] << ", the noise's output times the scale "
            << unit[c][t] * scale;
      }
    }
  }
  const auto [in, got] = run(1e30f);
  ExpectNear(got, ref::Reference(e, in), ref::kTolerance * 1e30);
}

INSTANTIATE_TEST_SUITE_P(Editions, AmbivoxBundleAudioTest, testing::Values(0, 1, 2, 3), EditionName);

// ---------------------------------------------------------------------------
// Finite input beyond the bound

constexpr float kLargest = std::numeric_limits<float>::max();

// TapSign(t): the sign of the filter tap that sample t meets at every 512th
// output; a stream of these drives the phase-shifted paths to their largest
// sums.
float TapSign(size_t t) {
  static const std::vector<float> taps = ref::Taps();
  return taps[(512 - t % 512) % 512] < 0 ? -1.0f : 1.0f;
}

// Loud: a stream whose first `loud` samples of every channel are `sample`
// (channel, time), and noise after them.
struct Loud {
  const char* name;
  size_t loud;
  float (*sample)(int channel, size_t t);
};
constexpr size_t kLoudStream = 4000;
const Loud kLoud[] = {
    {"Constant3e38", kLoudStream, [](int, size_t) { return 3e38f; }},
    {"ConstantLargest", kLoudStream, [](int, size_t) { return kLargest; }},
    {"ConstantLowest", kLoudStream, [](int, size_t) { return -kLargest; }},
    {"AlternatingSigns", kLoudStream, [](int c, size_t t) { return ((t + c) & 1) != 0 ? -kLargest : kLargest; }},
    {"OppositeChannels", kLoudStream, [](int c, size_t) { return (c & 1) != 0 ? -kLargest : kLargest; }},
    {"TheFiltersSigns", kLoudStream, [](int c, size_t t) { return (c == 1 ? -kLargest : kLargest) * TapSign(t); }},
    {"JustAboveTheBound", kLoudStream,
     [](int c, size_t t) { return std::nextafter(ref::kInputBound, kLargest) * ((t + c) % 3 != 0 ? 1.0f : -1.0f); }},
    {"OneBlockOf1e38ThenNoise", 1000, [](int, size_t) { return 1e38f; }},
    {"OneLargestSampleThenNoise", 1, [](int, size_t) { return kLargest; }},
    {"LargestEvery700thSample", 3500, [](int c, size_t t) { return t % 700 == 0 ? -kLargest : 0.001f * c; }},
};

class AmbivoxBundleRangeTest : public BundleTest<testing::TestWithParam<std::tuple<int, int>>> {};

// Every finite input gives finite output: samples beyond the bound are read
// as the bound, so the output is the reference of the input so limited, and
// once a loud start has passed (latency and tail after it) the output is bit
// for bit that of the same noise after silence: no overflow is left in the
// convolutions' history.
TEST_P(AmbivoxBundleRangeTest, FiniteInputGivesFiniteOutput) {
  const int e = std::get<0>(GetParam());
  const Loud& loud = kLoud[std::get<1>(GetParam())];
  const int ins = kClasses[e].inputs, outs = kClasses[e].outputs;
  const std::vector<int32_t> blocks = {1000, 256, 37};
  Channels in = ref::Noise(ins, kLoudStream, 89 + e), calm = in;
  for (int j = 0; j < ins; ++j) {
    for (size_t t = 0; t < loud.loud; ++t) {
      in[j][t] = loud.sample(j, t);
      calm[j][t] = 0;
    }
  }
  Instance inst(e), quiet(e);
  ASSERT_TRUE(inst.ok() && quiet.ok());
  ASSERT_TRUE(inst.Start() && quiet.Start());
  const Channels got = inst.Run(in, outs, blocks, false);
  const Channels want = quiet.Run(calm, outs, blocks, false);
  for (int c = 0; c < outs; ++c) {
    for (size_t t = 0; t < kLoudStream; ++t) {
      ASSERT_TRUE(std::isfinite(got[c][t])) << "output " << c << " sample " << t << " is " << got[c][t];
    }
  }
  const size_t settled = loud.loud + kClasses[e].latency + kClasses[e].tail;
  ExpectNear(got, ref::Reference(e, in), ref::kTolerance * ref::kInputBound, 0, settled);
  for (int c = 0; c < outs; ++c) {
    for (size_t t = settled; t < kLoudStream; ++t) {
      ASSERT_EQ(std::bit_cast<uint32_t>(got[c][t]), std::bit_cast<uint32_t>(want[c][t]))
          << "output " << c << " sample " << t << " is " << got[c][t] << ", after silence " << want[c][t];
    }
  }
}

std::string LoudCaseName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
  return EditionName(testing::TestParamInfo<int>(std::get<0>(info.param), 0)) + kLoud[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Editions, AmbivoxBundleRangeTest,
                         testing::Combine(testing::Values(0, 1, 2, 3), testing::Range(0, int{std::size(kLoud)})),
                         LoudCaseName);

TEST_F(AmbivoxBundleTest, RetainedQSDecoderKnownAnswers) {
  Instance inst(ref::kQSDecodeRetained);
  ASSERT_TRUE(inst.ok());
  ASSERT_TRUE(inst.Start());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<float> l = {1, nan, inf, -inf, 1}, r = {0, 0, 0, 0, nan};
  std::vector<std::vector<float>> out(4, std::vector<float>(l.size(), 7.0f));
  ASSERT_EQ(inst.Process({l.data(), r.data()}, {out[0].data(), out[1].data(), out[2].data(), out[3].data()},
                         static_cast<int32_t>(l.size())),
            kResultOk);
  const float a = 0.924f, b = 0.383f;
  const float want[5][4] = {{a, b, -a, b}, {0, 0, -0.0f, 0}, {0, 0, -0.0f, 0}, {0, 0, -0.0f, 0}, {a, b, -a, b}};
  for (size_t i = 0; i < l.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(std::bit_cast<uint32_t>(out[c][i]), std::bit_cast<uint32_t>(want[i][c]))
          << "sample " << i << " output " << c << ": " << out[c][i];
    }
  }
}

TEST_F(AmbivoxBundleTest, SQDecodeDelaysAnImpulseBy768Samples) {
  Instance inst(ref::kSQDecode);
  ASSERT_TRUE(inst.ok());
  ASSERT_TRUE(inst.Start());
  Channels in(2, std::vector<float>(1500, 0.0f));
  in[0][0] = 1;
  const Channels out = inst.Run(in, 4, {100}, false);
  for (size_t t = 0; t < 1500; ++t) {
    EXPECT_EQ(out[0][t], t == 768 ? 1.0f : 0.0f) << "sample " << t;
    EXPECT_EQ(out[1][t], 0.0f) << "sample " << t;
  }
}

// ---------------------------------------------------------------------------
// Stopping and restarting

// Restart: one way a host stops an instance and starts it again.
struct Restart {
  const char* name;
  std::function<void(Instance&)> run;
};
const Restart kRestarts[] = {
    {"Activation", [](Instance& i) {
       EXPECT_EQ(i.component->lpVtbl->setActive(i.component, 0), kResultOk);
       EXPECT_EQ(i.component->lpVtbl->setActive(i.component, 1), kResultOk);
     }},
    {"Processing", [](Instance& i) {
       EXPECT_EQ(i.audio->lpVtbl->setProcessing(i.audio, 0), kResultOk);
       EXPECT_EQ(i.audio->lpVtbl->setProcessing(i.audio, 1), kResultOk);
     }},
    {"SetUpWhileInactive", [](Instance& i) {
       EXPECT_EQ(i.component->lpVtbl->setActive(i.component, 0), kResultOk);
       EXPECT_EQ(i.Setup(kMaxBlock), kResultOk);
       EXPECT_EQ(i.component->lpVtbl->setActive(i.component, 1), kResultOk);
     }},
    {"Reinitialization", [](Instance& i) {
       EXPECT_EQ(i.component->lpVtbl->terminate(i.component), kResultOk);
       EXPECT_EQ(i.component->lpVtbl->initialize(i.component, i.context.get()), kResultOk);
     }},
};

class AmbivoxBundleRestartTest : public BundleTest<testing::TestWithParam<std::tuple<int, int>>> {};

// After audio that ends inside a convolution block, on its end or several
// blocks later, a stop and restart leaves nothing behind: the same input
// afterwards gives bit for bit the output of a new instance, and silence
// gives exact zeros until the new input arrives.
TEST_P(AmbivoxBundleRestartTest, AStopAndRestartBeginsLikeANewInstance) {
  const int e = std::get<0>(GetParam());
  const Restart& restart = kRestarts[std::get<1>(GetParam())];
  const int ins = kClasses[e].inputs, outs = kClasses[e].outputs;
  constexpr size_t kSilence = 1024;
  Channels after = ref::Noise(ins, 3000, 77 + e);
  for (auto& c : after) std::fill_n(c.begin(), kSilence, 0.0f);
  const std::vector<int32_t> blocks = {100, 512, 1000};

  Instance fresh(e);
  ASSERT_TRUE(fresh.ok());
  ASSERT_TRUE(fresh.Start());
  const Channels want = fresh.Run(after, outs, blocks, false);

  for (size_t before : {300, 512, 5000}) {
    SCOPED_TRACE(testing::Message() << before << " samples before the restart");
    Instance inst(e);
    ASSERT_TRUE(inst.ok());
    ASSERT_TRUE(inst.Start());
    inst.Run(ref::Noise(ins, before, 5 + e), outs, {37, 512, 4096}, false);
    restart.run(inst);
    const Channels got = inst.Run(after, outs, blocks, false);
    for (int c = 0; c < outs; ++c) {
      for (size_t t = 0; t < got[c].size(); ++t) {
        // Exact zeros until the first block of new input has left the
        // convolution (its rounding then spreads over that whole block).
        if (t < kSilence + 512) {
          ASSERT_EQ(got[c][t], 0.0f) << "output " << c << " sample " << t;
        }
        ASSERT_EQ(std::bit_cast<uint32_t>(got[c][t]), std::bit_cast<uint32_t>(want[c][t]))
            << "output " << c << " sample " << t << " is " << got[c][t] << ", a new instance's " << want[c][t];
      }
    }
  }
}

std::string RestartCaseName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
  return EditionName(testing::TestParamInfo<int>(std::get<0>(info.param), 0)) + kRestarts[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Editions, AmbivoxBundleRestartTest,
                         testing::Combine(testing::Values(0, 1, 2), testing::Range(0, int{std::size(kRestarts)})),
                         RestartCaseName);

// ---------------------------------------------------------------------------
// The editor view

class AmbivoxBundleEditorTest : public BundleTest<testing::TestWithParam<int>> {
 protected:
  static void SetUpTestSuite() { screen_ = testing_screen::StartScreen().release(); }
  static void TearDownTestSuite() {
    delete screen_;
    screen_ = nullptr;
  }

  static testing_screen::Screen* screen_;
};
testing_screen::Screen* AmbivoxBundleEditorTest::screen_ = nullptr;

TEST_P(AmbivoxBundleEditorTest, TheEditorViewShowsTheEditionsCaption) {
  const int e = GetParam();
  Instance inst(e);
  ASSERT_TRUE(inst.ok());
  Steinberg_Vst_IEditController* c = inst.controller;
  EXPECT_EQ(c->lpVtbl->createView(c, "Editor"), nullptr);
  Steinberg_IPlugView* view = c->lpVtbl->createView(c, kViewTypeEditor);
  ASSERT_NE(view, nullptr) << "createView(\"editor\") gave no view";
  Steinberg_ViewRect rect{};
  ASSERT_EQ(view->lpVtbl->getSize(view, &rect), kResultOk);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 374);
  EXPECT_EQ(rect.bottom, 79);
  EXPECT_EQ(view->lpVtbl->isPlatformTypeSupported(view, kPlatformTypeX11EmbedWindowID), kResultOk);
  if (auto* scale = Query<Steinberg_IPlugViewContentScaleSupport>(view, Steinberg_IPlugViewContentScaleSupport_iid)) {
    testutil::Release(scale);
  } else {
    ADD_FAILURE() << "the panel follows the host's content scale";
  }

  if (screen_->host) {
    auto& host = *screen_->host;
    const uint32_t parent = host.TopLevel(800, 200);
    ASSERT_EQ(view->lpVtbl->attached(view, reinterpret_cast<void*>(uintptr_t{parent}), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    const std::vector<uint32_t> children = host.Children(parent);
    ASSERT_EQ(children.size(), 1u);
    const captionTable& captions = editorCaptions();
    EXPECT_EQ(testing_screen::Mismatches(host, children[0], captions[0][e]), 0);
    for (int other = 0; other < captionEditions; ++other) {
      if (other != e) {
        EXPECT_GT(testing_screen::Mismatches(host, children[0], captions[0][other]), 0) << "panel " << other;
      }
    }
    EXPECT_EQ(view->lpVtbl->removed(view), kResultOk);
    host.Sync();
    EXPECT_TRUE(host.Children(parent).empty());
    host.Destroy(parent);
  }
  EXPECT_EQ(testutil::Release(view), 0u);
  if (!screen_->host) GTEST_SKIP() << "no X server to attach the view to: " << screen_->why;
}

INSTANTIATE_TEST_SUITE_P(Editions, AmbivoxBundleEditorTest, testing::Values(0, 1, 2, 3), EditionName);

}  // namespace
}  // namespace velmor::plugins::ambivox
