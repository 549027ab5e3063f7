// The built bundle as hosts load it: our own test host through dlopen, and
// Ardour's VST 3 scanner from Debian when it is installed. What a host sees
// of the audio path, set-up, state streams and unloading, with the host
// misbehaving in the ways real hosts do.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "velmor/testutil/host.h"
#include "velmor/testutil/instance.h"

namespace velmor::bridge {
namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)
using testutil::Block;
using testutil::HostInstance;
using testutil::HostParameterChanges;
using testutil::HostStream;
using testutil::Module;

// The classes the shipped bundle registers, in factory order.
const std::vector<std::string> kBundleClassNames = {"SQ Encode", "SQ Decode", "QS Encode",
                                                    "QS Decode (Retained)"};

const char kBundle[] = AMBIVOX_BUNDLE_DIR;
const char kModule[] = AMBIVOX_BUNDLE_DIR "/Contents/x86_64-linux/Ambivox.so";

TEST(BundleTest, HostWalkThroughTheTables) {
  std::string error;
  std::unique_ptr<testutil::Module> module = testutil::Module::Open(kModule, &error);
  ASSERT_NE(module, nullptr) << error;
  const testutil::ModuleReport r = testutil::Walk(*module);
  EXPECT_TRUE(r.entry);
  EXPECT_TRUE(r.exit);
  EXPECT_FALSE(r.vendor.empty());
  EXPECT_EQ(r.flags, 16);
  std::vector<std::string> names;
  for (const auto& c : r.classes) {
    names.push_back(c.name);
    EXPECT_EQ(c.category, "Audio Module Class");
    EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  }
  EXPECT_EQ(names, kBundleClassNames);
  ASSERT_EQ(r.instances.size(), r.classes.size());
  for (const testutil::InstanceReport& inst : r.instances) {
    EXPECT_TRUE(inst.nullOnRefusal);
    EXPECT_EQ(inst.initialize, 0);
    EXPECT_EQ(inst.setState, 0);
    EXPECT_EQ(inst.controllerSetState, 0);
    EXPECT_EQ(inst.terminate, 0);
    EXPECT_EQ(inst.finalCount, 0u);
  }
  EXPECT_EQ(r.factoryFinalCount, 0u);
  EXPECT_EQ(r.contextHeld, 0);
  EXPECT_EQ(r.streamsHeld, 0);
}

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

TEST(BundleTest, ArdourScannerLoadsTheBundle) {
  const char scanner[] = "/usr/lib/ardour7/ardour-vst3-scanner";
  if (!Exists(scanner)) GTEST_SKIP() << scanner << " is not installed";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitized bundle needs its runtime loaded first in the scanner";
#endif
  char home[] = "/tmp/velmor-scan-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  const std::string command = std::string("env HOME=") + home + " XDG_CACHE_HOME=" + home +
                              "/cache LD_LIBRARY_PATH=/usr/lib/ardour7 " + scanner + " -v -f " + kBundle + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  (void)std::system((std::string("rm -rf ") + home).c_str());

  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("[Info]: FactoryInfo: "), std::string::npos) << out;
  EXPECT_NE(out.find("[Info]: Class count: " + std::to_string(kBundleClassNames.size()) + "\n"), std::string::npos)
      << out;
  for (const std::string& name : kBundleClassNames) {
    EXPECT_NE(out.find("[Info]: Found Plugin: " + name + "\n"), std::string::npos) << name << "\n" << out;
  }
  // No diagnostic line of the module and no error of the scanner.
  EXPECT_EQ(out.find("velmor:"), std::string::npos) << out;
  EXPECT_EQ(out.find("[ERROR]"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------
// The bundle loaded for one test (every test runs in a process of its own).

class LoadedBundle {
 public:
  LoadedBundle() {
    module_ = Module::Open(kModule, &error_);
    if (module_ == nullptr) return;
    if (!module_->Entry()) error_ = "ModuleEntry failed";
    factory_ = module_->Factory();
  }
  ~LoadedBundle() {
    if (factory_ != nullptr) testutil::Release(factory_);
    if (module_ != nullptr) module_->Exit();
  }
  Steinberg_IPluginFactory* factory() const { return factory_; }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<Module> module_;
  Steinberg_IPluginFactory* factory_ = nullptr;
  std::string error_;
};

// The editions in factory order with their bus shapes: the encoders 4 in,
// 2 out, the decoders 2 in, 4 out. Most tests below take one of each shape:
// SQ Encode (with latency) and QS Decode (Retained) (none).
struct Edition {
  const char* name;
  int32_t index, inputs, outputs;
};
const Edition kEditions[] = {
    {"SQEncode", 0, 4, 2}, {"SQDecode", 1, 2, 4}, {"QSEncode", 2, 4, 2}, {"QSDecodeRetained", 3, 2, 4}};
const Edition kShapes[] = {kEditions[0], kEditions[3]};

// Case records print as their names in test output.
template <class Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

constexpr int32_t kBlock = 1024;
constexpr float kHostFill = 12345.0f;

// ---------------------------------------------------------------------------
// Every output channel the host provides is written on every process call:
// the effect's audio, or silence.

struct OutputCase {
  const char* name;
  // Brings the instance (initialised and set up for kBlock samples) into the
  // case's state, and changes every block as the host does.
  std::function<void(HostInstance&)> state;
  std::function<void(Block&)> shape;
  bool audio;  // the effect's audio (as a normally driven instance gives); else silence
};

class BundleOutputTest : public testing::TestWithParam<std::tuple<Edition, OutputCase>> {};

TEST_P(BundleOutputTest, NoOutputIsLeftAsTheHostFilledIt) {
  const auto& [edition, c] = GetParam();
  LoadedBundle bundle;
  ASSERT_NE(bundle.factory(), nullptr) << bundle.error();
  HostInstance reference(bundle.factory(), edition.index);
  HostInstance i(bundle.factory(), edition.index);
  ASSERT_TRUE(reference.ok() && i.ok());
  ASSERT_TRUE(reference.Start(48000, kBlock));
  ASSERT_EQ(i.SetupProcessing(48000, kBlock), kResultOk);
  c.state(i);

  // Two blocks, so that the delayed part of the signal arrives too.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Block want({edition.inputs}, {edition.outputs}, kBlock);
    ASSERT_EQ(reference.Process(want.data), kResultOk);
    Block block({edition.inputs}, {edition.outputs}, kBlock);
    block.FillOutputs(kHostFill);
    c.shape(block);
    const Steinberg_Vst_AudioBusBuffers out = block.outputs[0];
    ASSERT_EQ(i.Process(block.data), kResultOk);
    EXPECT_TRUE(block.GuardsIntact());
    for (int32_t ch = 0; ch < std::min(out.numChannels, edition.outputs); ++ch) {
      const float* samples = out.channelBuffers32 == nullptr ? nullptr : out.channelBuffers32[ch];
      if (samples == nullptr) continue;
      for (int32_t k = 0; k < kBlock; ++k) {
        const float expected = c.audio ? want.Out(0, static_cast<size_t>(ch))[k] : 0.0f;
        ASSERT_EQ(samples[k], expected) << "channel " << ch << " sample " << k;
      }
    }
  }
}

void Active(HostInstance& i) {
  i.SetActive(true);
  i.SetProcessing(true);
}
void AsGiven(Block&) {}

// TerminatedWhileProcessing(i): a block of the instance's own bus shape
// processed, then terminate with the component still active and processing.
void TerminatedWhileProcessing(HostInstance& i) {
  Active(i);
  Steinberg_Vst_BusInfo in{}, out{};
  ASSERT_EQ(i.component->lpVtbl->getBusInfo(i.component, kAudio, kInput, 0, &in), kResultOk);
  ASSERT_EQ(i.component->lpVtbl->getBusInfo(i.component, kAudio, kOutput, 0, &out), kResultOk);
  Block block({in.channelCount}, {out.channelCount}, kBlock);
  ASSERT_EQ(i.Process(block.data), kResultOk);
  ASSERT_EQ(i.component->lpVtbl->terminate(i.component), kResultOk);
}

std::string OutputCaseName(const testing::TestParamInfo<std::tuple<Edition, OutputCase>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BundleOutputTest,
    testing::Combine(
        testing::ValuesIn(kShapes),
        testing::Values(
            OutputCase{"ProcessingSwitchedOn", Active, AsGiven, true},
            // Hosts that never call setProcessing(true) exist: processed.
            OutputCase{"ActiveWithoutProcessingSwitch", [](HostInstance& i) { i.SetActive(true); }, AsGiven, true},
            OutputCase{"ReactivatedWithoutProcessingSwitch",
                       [](HostInstance& i) {
                         Active(i);
                         i.SetProcessing(false);
                         i.SetActive(false);
                         i.SetActive(true);
                       },
                       AsGiven, true},
            OutputCase{"NeverActivated", [](HostInstance&) {}, AsGiven, false},
            OutputCase{"ProcessingSwitchedOff",
                       [](HostInstance& i) {
                         Active(i);
                         i.SetProcessing(false);
                       },
                       AsGiven, false},
            OutputCase{"Deactivated",
                       [](HostInstance& i) {
                         Active(i);
                         i.SetProcessing(false);
                         i.SetActive(false);
                       },
                       AsGiven, false},
            OutputCase{"InactiveOutputBus",
                       [](HostInstance& i) {
                         i.component->lpVtbl->activateBus(i.component, kAudio, kOutput, 0, 0);
                         Active(i);
                       },
                       AsGiven, false},
            // An in-place host, whose input must not pass through.
            OutputCase{"InPlaceSwitchedOff",
                       [](HostInstance& i) {
                         i.SetActive(true);
                         i.SetProcessing(false);
                       },
                       [](Block& b) {
                         b.outputs[0].channelBuffers32 = b.inputs[0].channelBuffers32;
                         b.outputs[0].numChannels = std::min(b.inputs[0].numChannels, b.outputs[0].numChannels);
                       },
                       false},
            OutputCase{"FewerOutputChannels", Active, [](Block& b) { b.outputs[0].numChannels -= 1; }, false},
            OutputCase{"NullOutputChannel", Active, [](Block& b) { b.outputPointers[0][1] = nullptr; }, false},
            // The host provides no output channel: nothing to write, nothing read.
            OutputCase{"ZeroOutputChannels", Active, [](Block& b) { b.outputs[0].numChannels = 0; }, false},
            OutputCase{"FewerInputChannels", Active, [](Block& b) { b.inputs[0].numChannels -= 1; }, false},
            OutputCase{"NullInputChannel", Active, [](Block& b) { b.inputPointers[0][0] = nullptr; }, false},
            OutputCase{"ZeroInputChannels", Active, [](Block& b) { b.inputs[0].numChannels = 0; }, false})),
    OutputCaseName);

// A terminated component is not initialised: silence from every edition,
// whatever the host calls short of initialize; initialize, set-up and
// activation make it process as a new instance does.
INSTANTIATE_TEST_SUITE_P(
    Terminate, BundleOutputTest,
    testing::Combine(testing::ValuesIn(kEditions),
                     testing::Values(OutputCase{"Terminated", TerminatedWhileProcessing, AsGiven, false},
                                     OutputCase{"RestartedWithoutInitialize",
                                                [](HostInstance& i) {
                                                  TerminatedWhileProcessing(i);
                                                  i.SetProcessing(false);
                                                  i.SetActive(false);
                                                  i.SetupProcessing(48000, kBlock);
                                                  Active(i);
                                                },
                                                AsGiven, false},
                                     OutputCase{"InitializedAgain",
                                                [](HostInstance& i) {
                                                  TerminatedWhileProcessing(i);
                                                  ASSERT_EQ(i.component->lpVtbl->initialize(i.component,
                                                                                            i.context.get()),
                                                            kResultOk);
                                                  ASSERT_EQ(i.SetupProcessing(48000, kBlock), kResultOk);
                                                  Active(i);
                                                },
                                                AsGiven, true})),
    OutputCaseName);

// ---------------------------------------------------------------------------
// A set-up that the process call could not honour is refused, and the
// earlier set-up stays in force.

struct RefusedSetup {
  const char* name;
  int32_t sampleSize, maxBlock;
};

class BundleSetupTest : public testing::TestWithParam<RefusedSetup> {};

TEST_P(BundleSetupTest, RefusedWithTheEarlierSetupInForce) {
  const RefusedSetup& c = GetParam();
  LoadedBundle bundle;
  ASSERT_NE(bundle.factory(), nullptr) << bundle.error();
  const Edition& edition = kEditions[0];
  HostInstance reference(bundle.factory(), edition.index);
  HostInstance i(bundle.factory(), edition.index);
  ASSERT_TRUE(reference.ok() && i.ok());
  ASSERT_TRUE(reference.Start(44100, kBlock));
  ASSERT_EQ(i.SetupProcessing(44100, kBlock), kResultOk);

  EXPECT_EQ(i.SetupProcessing(96000, c.maxBlock, c.sampleSize), kResultFalse);
  EXPECT_EQ(i.audio->lpVtbl->canProcessSampleSize(i.audio, c.sampleSize),
            c.sampleSize == kSample32 ? kResultOk : kResultFalse);
  ASSERT_EQ(i.SetActive(true), kResultOk);
  ASSERT_EQ(i.SetProcessing(true), kResultOk);
  EXPECT_EQ(i.audio->lpVtbl->getLatencySamples(i.audio), reference.audio->lpVtbl->getLatencySamples(reference.audio));
  // Blocks of the earlier maximum give what an instance that never saw the
  // refused set-up gives.
  for (int round = 0; round < 2; ++round) {
    Block want({edition.inputs}, {edition.outputs}, kBlock);
    Block got({edition.inputs}, {edition.outputs}, kBlock);
    ASSERT_EQ(reference.Process(want.data), kResultOk);
    ASSERT_EQ(i.Process(got.data), kResultOk);
    EXPECT_EQ(got.outputSamples, want.outputSamples) << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BundleSetupTest,
                         testing::Values(RefusedSetup{"SixtyFourBitSamples", kSample64, kBlock},
                                         RefusedSetup{"UnknownSampleSize", 5, kBlock},
                                         RefusedSetup{"NegativeSampleSize", -1, kBlock},
                                         RefusedSetup{"ZeroBlock", kSample32, 0},
                                         RefusedSetup{"NegativeBlock", kSample32, -1},
                                         RefusedSetup{"SixtyFourBitZeroBlock", kSample64, 0}),
                         [](const testing::TestParamInfo<RefusedSetup>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Parameter queues that claim more than they hold cost a bounded number of
// host calls; an honest queue is read to its end.

// Calls a block of n samples may make at most, for a set-up of kBlock
// samples (a change table of kBlock entries).
constexpr int64_t kCallBudget = 2 * (kBlock + kBlock + 1);

struct QueueCase {
  const char* name;
  std::function<void(HostParameterChanges&)> fill;
  int64_t maxPointCalls;  // at most this many getPoint calls
  int64_t minPointCalls;  // at least this many (every honest point read)
};

class BundleQueueTest : public testing::TestWithParam<QueueCase> {};

TEST_P(BundleQueueTest, CostsBoundedHostCalls) {
  const QueueCase& c = GetParam();
  LoadedBundle bundle;
  ASSERT_NE(bundle.factory(), nullptr) << bundle.error();
  const Edition& edition = kEditions[0];
  HostInstance i(bundle.factory(), edition.index);
  ASSERT_TRUE(i.ok());
  ASSERT_TRUE(i.Start(48000, kBlock));
  HostParameterChanges changes;
  c.fill(changes);
  Block block({edition.inputs}, {edition.outputs}, kBlock);
  block.data.inputParameterChanges = changes.get();
  ASSERT_EQ(i.Process(block.data), kResultOk);
  EXPECT_LE(changes.GetPointCalls(), c.maxPointCalls);
  EXPECT_GE(changes.GetPointCalls(), c.minPointCalls);
  EXPECT_LE(changes.getParameterDataCalls + changes.GetPointCalls(), kCallBudget);
  EXPECT_TRUE(block.GuardsIntact());
}

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, BundleQueueTest,
    testing::Values(
        QueueCase{"ClaimsIntMaxPointsThatFail",
                  [](HostParameterChanges& c) { c.Add(0, {}).claimedCount = kIntMax; }, 1, 1},
        QueueCase{"ClaimsIntMaxPointsThatRead",
                  [](HostParameterChanges& c) {
                    auto& q = c.Add(0, {{0, 0.0}, {10, 0.0}});
                    q.claimedCount = kIntMax;
                    q.cycle = true;
                  },
                  kCallBudget, 1},
        QueueCase{"FailsHalfway",
                  [](HostParameterChanges& c) {
                    auto& q = c.Add(0, {{0, 0.0}, {10, 0.0}, {20, 0.0}, {30, 0.0}});
                    q.failing = {2};
                  },
                  3, 3},
        QueueCase{"ClaimsIntMaxQueues",
                  [](HostParameterChanges& c) {
                    c.Add(0, {{5, 0.0}});
                    c.claimedCount = kIntMax;
                  },
                  1, 1},
        QueueCase{"ManyQueuesClaimingIntMaxPoints",
                  [](HostParameterChanges& c) {
                    for (uint32_t id = 0; id < 64; ++id) {
                      auto& q = c.Add(id, {{0, 0.0}});
                      q.claimedCount = kIntMax;
                      q.cycle = true;
                    }
                  },
                  kCallBudget, 1},
        // One point per sample of the block, and one at its end.
        QueueCase{"HonestPointPerSample",
                  [](HostParameterChanges& c) {
                    std::vector<std::pair<int32_t, double>> points;
                    for (int32_t k = 0; k <= kBlock; ++k) points.emplace_back(k, 0.0);
                    c.Add(0, points);
                  },
                  kBlock + 1, kBlock + 1}),
    [](const testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The component state records its own length: setState reads exactly that
// and leaves the stream just after it, where a host that keeps the
// controller's state behind it expects the next reader to start.

struct StreamCase {
  const char* name;
  std::function<void(HostStream&)> shape;
  size_t trailing;  // bytes after the two states
};

class BundleStateStreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(BundleStateStreamTest, TwoStatesInOneStreamRestoreBoth) {
  const StreamCase& c = GetParam();
  LoadedBundle bundle;
  ASSERT_NE(bundle.factory(), nullptr) << bundle.error();
  HostInstance saved(bundle.factory(), 0);
  ASSERT_TRUE(saved.ok());
  HostStream component, controller;
  ASSERT_EQ(saved.component->lpVtbl->getState(saved.component, component.get()), kResultOk);
  ASSERT_EQ(saved.controller->lpVtbl->getState(saved.controller, controller.get()), kResultOk);
  ASSERT_EQ(component.bytes.size(), 30u);
  ASSERT_EQ(controller.bytes.size(), 30u);

  std::vector<uint8_t> bytes = component.bytes;
  bytes.insert(bytes.end(), controller.bytes.begin(), controller.bytes.end());
  bytes.resize(bytes.size() + c.trailing, 0xA5);
  HostStream both(std::move(bytes));
  c.shape(both);

  HostInstance i(bundle.factory(), 0);
  ASSERT_TRUE(i.ok());
  ASSERT_EQ(i.component->lpVtbl->setState(i.component, both.get()), kResultOk);
  EXPECT_EQ(both.pos, 30);
  ASSERT_EQ(i.controller->lpVtbl->setState(i.controller, both.get()), kResultOk);
  EXPECT_EQ(both.pos, 60);
  // No read asked for a byte beyond the two states (reads follow each other:
  // nothing seeks).
  int64_t at = 0;
  for (size_t k = 0; k < both.readRequests.size(); ++k) {
    EXPECT_LE(at + both.readRequests[k], 60) << k;
    at += both.readCounts[k];
  }
  EXPECT_EQ(both.refs.held(), 0);

  HostStream again;
  ASSERT_EQ(i.component->lpVtbl->getState(i.component, again.get()), kResultOk);
  EXPECT_EQ(again.bytes, component.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BundleStateStreamTest,
    testing::Values(StreamCase{"Seekable", [](HostStream&) {}, 0},
                    StreamCase{"CannotTellOrSeek",
                               [](HostStream& s) {
                                 s.canTell = false;
                                 s.canSeek = false;
                               },
                               0},
                    StreamCase{"ShortReads", [](HostStream& s) { s.maxRead = 7; }, 0},
                    StreamCase{"HundredMegabytesBehind", [](HostStream&) {}, size_t{100} << 20}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Broken and hostile states are refused without reading past what they
// claim; the stream is left where the reading stopped.
TEST(BundleStateStreamTest, BrokenStatesAreRefused) {
  LoadedBundle bundle;
  ASSERT_NE(bundle.factory(), nullptr) << bundle.error();
  HostInstance i(bundle.factory(), 0);
  ASSERT_TRUE(i.ok());
  HostStream saved;
  ASSERT_EQ(i.component->lpVtbl->getState(i.component, saved.get()), kResultOk);
  const std::vector<uint8_t> good = saved.bytes;
  auto setState = [&](std::vector<uint8_t> bytes) {
    HostStream s(std::move(bytes));
    const tresult answer = i.component->lpVtbl->setState(i.component, s.get());
    int64_t asked = 0;
    for (int32_t n : s.readRequests) asked += n;
    EXPECT_LE(asked, static_cast<int64_t>(s.bytes.size()) + 2 * 65536);  // two 64 KiB reads find the end
    return answer;
  };
  // Every truncation.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_EQ(setState(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n))), kResultFalse)
        << n;
  }
  auto patched = [&](size_t at, std::vector<uint8_t> with) {
    std::vector<uint8_t> b = good;
    if (b.size() < at + with.size()) b.resize(at + with.size());
    std::copy(with.begin(), with.end(), b.begin() + static_cast<ptrdiff_t>(at));
    return b;
  };
  EXPECT_EQ(setState(patched(0, {'X'})), kResultFalse);                       // magic
  EXPECT_EQ(setState(patched(6, {3, 0, 0, 0})), kResultFalse);                // version
  EXPECT_EQ(setState(patched(10, {0xFF, 0xFF, 0xFF, 0x7F})), kResultFalse);  // INT_MAX entries
  EXPECT_EQ(setState(patched(10, {0xFF, 0xFF, 0xFF, 0xFF})), kResultFalse);  // negative count
  // A custom block claimed at the limit (64 MiB) with nothing behind it, and
  // one beyond the limit.
  EXPECT_EQ(setState(patched(26, {1, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0})), kResultFalse);
  EXPECT_EQ(setState(patched(26, {1, 0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 0})), kResultFalse);
  // The good state still loads afterwards.
  EXPECT_EQ(setState(good), kResultOk);
}

// ---------------------------------------------------------------------------
// Unloading the module gives back what loading it took.

size_t AllocatedBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

TEST(BundleUnloadTest, LoadAndUnloadDoNotGrowTheProcess) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own account of the heap";
#endif
  const auto round = [] {
    LoadedBundle bundle;
    ASSERT_NE(bundle.factory(), nullptr) << bundle.error();
    HostInstance i(bundle.factory(), 0);
    ASSERT_TRUE(i.ok());
    Steinberg_IPlugView* view = i.controller->lpVtbl->createView(i.controller, "editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(testutil::Release(view), 0u);
  };
  for (int k = 0; k < 5; ++k) round();  // the process's own first-use allocations
  const size_t before = AllocatedBytes();
  constexpr int kRounds = 300;
  for (int k = 0; k < kRounds; ++k) {
    round();
    if (testing::Test::HasFatalFailure()) return;
  }
  const size_t after = AllocatedBytes();
  const double perRound = (static_cast<double>(after) - static_cast<double>(before)) / kRounds;
  EXPECT_LT(perRound, 1024.0) << before << " bytes before, " << after << " after";
}

}  // namespace
}  // namespace velmor::bridge
