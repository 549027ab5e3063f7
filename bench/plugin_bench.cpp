// Table 3: the plug-in's real-time cost, measured through the built bundle
// as a host sees it: the test host loads Ambivox.so, walks the factory, and
// drives each edition through its VST 3 tables (initialize, setupProcessing
// at 48 kHz with the block size as maximum, setActive, setProcessing,
// process). One benchmark iteration processes one second of noise (48000
// samples per channel) in blocks of the given size, the last one shorter;
// the CPU time is that of the whole process.
//
// Before the timed loop each instance processes one second with allocation
// counting on: every malloc-family call of the process during those process
// calls is counted (the audio path must make none).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "velmor/pkg/vst3/vst3.h"
#include "velmor/testutil/host.h"

namespace bench {
namespace {

namespace vst3 = velmor::vst3;
namespace host = velmor::testutil;

constexpr int kBlockSizes[] = {64, 256, 1024};
constexpr int kRate = 48000;
constexpr std::size_t kMaxChannels = 4;

struct edition {
  std::string name;
  char cid[16];
};

// The loaded bundle and its audio classes; `unavailable` says why there is
// nothing to measure.
struct bundleState {
  std::unique_ptr<host::Module> module;
  vst3::Steinberg_IPluginFactory* factory = nullptr;
  std::vector<edition> editions;
  std::string unavailable;
  host::HostContext context;
};

bundleState& Bundle() {
  static bundleState b;
  return b;
}

// Deterministic noise in [-0.5, 0.5), one second per channel.
const std::vector<std::vector<float>>& Input() {
  static const std::vector<std::vector<float>> x = [] {
    std::vector<std::vector<float>> ch(kMaxChannels, std::vector<float>(kRate));
    std::uint64_t s = 0x2545F4914F6CDD1Dull;
    for (auto& c : ch) {
      for (float& v : c) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        v = static_cast<float>(static_cast<double>(s >> 40) / 16777216.0 - 0.5);
      }
    }
    return ch;
  }();
  return x;
}

// instance: one edition's component, set up for processing blocks of at
// most `block` samples.
class instance {
 public:
  // make(ed, block): an instance, or null with `error` set.
  static std::unique_ptr<instance> make(const edition& ed, int block, std::string* error) {
    auto in = std::unique_ptr<instance>(new instance());
    if (!in->start(ed, block, error)) return nullptr;
    return in;
  }

  ~instance() {
    if (processor_ != nullptr) {
      if (processing_) processor_->lpVtbl->setProcessing(processor_, 0);
      host::Release(processor_);
    }
    if (component_ != nullptr) {
      if (active_) component_->lpVtbl->setActive(component_, 0);
      if (initialized_) component_->lpVtbl->terminate(component_);
      host::Release(component_);
    }
  }
  instance(const instance&) = delete;
  instance& operator=(const instance&) = delete;

  // second(): processes one second of input in blocks; the first result
  // code that is not kResultOk, else kResultOk.
  vst3::tresult second() {
    const auto& x = Input();
    vst3::tresult result = vst3::kResultOk;
    for (int done = 0; done < kRate; done += block_) {
      const int n = std::min(block_, kRate - done);
      for (int c = 0; c < inChannels_; ++c) inPtr_[c] = const_cast<float*>(x[c].data()) + done;
      inBus_.channelBuffers32 = inPtr_;
      outBus_.channelBuffers32 = outPtr_;
      context_.projectTimeSamples = position_;
      context_.continousTimeSamples = position_;
      data_.numSamples = n;
      const vst3::tresult r = processor_->lpVtbl->process(processor_, &data_);
      if (r != vst3::kResultOk && result == vst3::kResultOk) result = r;
      position_ += n;
    }
    return result;
  }

  // anyOutput(): some sample of the last block's outputs is not zero.
  bool anyOutput() const {
    for (int c = 0; c < outChannels_; ++c) {
      for (float v : out_[c]) {
        if (v != 0.0f) return true;
      }
    }
    return false;
  }

 private:
  instance() = default;

  bool start(const edition& ed, int block, std::string* error) {
    auto& b = Bundle();
    block_ = block;
    void* obj = nullptr;
    if (b.factory->lpVtbl->createInstance(b.factory, ed.cid,
                                          host::IIDArg(vst3::Steinberg_Vst_IComponent_iid),
                                          &obj) != vst3::kResultOk ||
        obj == nullptr) {
      *error = "createInstance failed";
      return false;
    }
    component_ = static_cast<vst3::Steinberg_Vst_IComponent*>(obj);
    if (component_->lpVtbl->initialize(component_, b.context.get()) != vst3::kResultOk) {
      *error = "initialize failed";
      return false;
    }
    initialized_ = true;
    processor_ = host::Query<vst3::Steinberg_Vst_IAudioProcessor>(
        component_, vst3::Steinberg_Vst_IAudioProcessor_iid);
    if (processor_ == nullptr) {
      *error = "no IAudioProcessor";
      return false;
    }
    vst3::Steinberg_Vst_BusInfo info{};
    if (component_->lpVtbl->getBusInfo(component_, vst3::kAudio, vst3::kInput, 0, &info) !=
        vst3::kResultOk) {
      *error = "no audio input bus";
      return false;
    }
    inChannels_ = info.channelCount;
    if (component_->lpVtbl->getBusInfo(component_, vst3::kAudio, vst3::kOutput, 0, &info) !=
        vst3::kResultOk) {
      *error = "no audio output bus";
      return false;
    }
    outChannels_ = info.channelCount;
    if (inChannels_ < 1 || inChannels_ > static_cast<int>(kMaxChannels) || outChannels_ < 1 ||
        outChannels_ > static_cast<int>(kMaxChannels)) {
      *error = "unexpected channel counts";
      return false;
    }
    vst3::Steinberg_Vst_ProcessSetup setup{vst3::kRealtime, vst3::kSample32, block, kRate};
    if (processor_->lpVtbl->setupProcessing(processor_, &setup) != vst3::kResultOk) {
      *error = "setupProcessing failed";
      return false;
    }
    if (component_->lpVtbl->setActive(component_, 1) != vst3::kResultOk) {
      *error = "setActive failed";
      return false;
    }
    active_ = true;
    // setProcessing may answer kNotImplemented; hosts go on either way.
    processor_->lpVtbl->setProcessing(processor_, 1);
    processing_ = true;

    for (int c = 0; c < outChannels_; ++c) {
      out_[c].assign(static_cast<std::size_t>(block), 0.0f);
      outPtr_[c] = out_[c].data();
    }
    inBus_ = {inChannels_, 0, {nullptr}};
    outBus_ = {outChannels_, 0, {nullptr}};
    context_ = {};
    context_.state = vst3::kPlaying | vst3::kTempoValid | vst3::kTimeSigValid;
    context_.sampleRate = kRate;
    context_.tempo = 120;
    context_.timeSigNumerator = 4;
    context_.timeSigDenominator = 4;
    data_ = {};
    data_.processMode = vst3::kRealtime;
    data_.symbolicSampleSize = vst3::kSample32;
    data_.numInputs = 1;
    data_.numOutputs = 1;
    data_.inputs = &inBus_;
    data_.outputs = &outBus_;
    data_.processContext = &context_;
    return true;
  }

  vst3::Steinberg_Vst_IComponent* component_ = nullptr;
  vst3::Steinberg_Vst_IAudioProcessor* processor_ = nullptr;
  bool initialized_ = false, active_ = false, processing_ = false;
  int block_ = 0;
  int inChannels_ = 0, outChannels_ = 0;
  float* inPtr_[kMaxChannels] = {};
  float* outPtr_[kMaxChannels] = {};
  std::vector<float> out_[kMaxChannels];
  vst3::Steinberg_Vst_AudioBusBuffers inBus_{};
  vst3::Steinberg_Vst_AudioBusBuffers outBus_{};
  vst3::Steinberg_Vst_ProcessContext context_{};
  vst3::Steinberg_Vst_ProcessData data_{};
  std::int64_t position_ = 0;
};

std::string Key(std::size_t edition, int block) {
  return "plugin/" + std::to_string(edition) + "/" + std::to_string(block);
}

void benchEdition(benchmark::State& state, std::size_t index, int block) {
  const edition& ed = Bundle().editions[index];
  std::string error;
  auto in = instance::make(ed, block, &error);
  if (!in) {
    state.SkipWithError(error.c_str());
    return;
  }
  // A warm-up second, with every allocation counted.
  StartCountingAllocations();
  const vst3::tresult r = in->second();
  const std::int64_t allocations = StopCountingAllocations();
  // Google Benchmark calls this several times: keep the largest count.
  const auto seen = FindNote(Key(index, block) + "/alloc");
  if (!seen || std::stoll(*seen) < allocations) {
    RecordNote(Key(index, block) + "/alloc", std::to_string(allocations));
  }
  if (r != vst3::kResultOk) {
    state.SkipWithError(("process answered " + std::to_string(r)).c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(in->second());
  }
}

// probe(ed): empty when the edition processes audio through the bundle (a
// result of kResultOk and some output that is not silent after two seconds
// of noise), else the reason.
std::string probe(const edition& ed) {
  std::string error;
  auto in = instance::make(ed, 1024, &error);
  if (!in) return error;
  for (int s = 0; s < 2; ++s) {
    const vst3::tresult r = in->second();
    if (r != vst3::kResultOk) return "process answered " + std::to_string(r);
  }
  if (!in->anyOutput()) return "process leaves the outputs silent";
  return "";
}

}  // namespace

void RegisterPluginBenchmarks() {
  auto& b = Bundle();
  std::string error;
  if (access(AMBIVOX_BUNDLE_SO, F_OK) != 0) {
    b.unavailable = "the bundle is not built (no " + std::string(AMBIVOX_BUNDLE_SO) + ")";
    return;
  }
  b.module = host::Module::Open(AMBIVOX_BUNDLE_SO, &error);
  if (!b.module) {
    b.unavailable = "cannot load the bundle: " + error;
    return;
  }
  if (!b.module->Entry()) {
    b.unavailable = "ModuleEntry failed";
    return;
  }
  b.factory = b.module->Factory();
  if (b.factory == nullptr) {
    b.unavailable = "GetPluginFactory gave no factory";
    return;
  }
  const std::int32_t count = b.factory->lpVtbl->countClasses(b.factory);
  for (std::int32_t i = 0; i < count; ++i) {
    vst3::Steinberg_PClassInfo info{};
    if (b.factory->lpVtbl->getClassInfo(b.factory, i, &info) != vst3::kResultOk) continue;
    if (std::strncmp(info.category, vst3::kVstAudioEffectClass, sizeof info.category) != 0) continue;
    edition ed;
    ed.name.assign(info.name, strnlen(info.name, sizeof info.name));
    std::memcpy(ed.cid, info.cid, sizeof ed.cid);
    b.editions.push_back(ed);
  }
  if (b.editions.empty()) {
    b.unavailable = "the bundle's factory lists no audio classes";
    return;
  }
  for (std::size_t i = 0; i < b.editions.size(); ++i) {
    const std::string reason = probe(b.editions[i]);
    if (!reason.empty()) {
      RecordNote(Key(i, 0) + "/na", b.editions[i].name + ": " + reason);
      continue;
    }
    for (int block : kBlockSizes) {
      benchmark::RegisterBenchmark(Key(i, block).c_str(), benchEdition, i, block)
          ->Unit(benchmark::kNanosecond)
          ->MeasureProcessCPUTime();
    }
  }
}

void PrintPluginTable() {
  auto& b = Bundle();
  bool ran = false;
  for (std::size_t i = 0; i < b.editions.size(); ++i) {
    for (int block : kBlockSizes) ran |= FindTiming(Key(i, block)) != nullptr;
  }
  if (b.unavailable.empty() && !ran) {
    // Filtered out, or no edition processes: say so only in the second case.
    for (std::size_t i = 0; i < b.editions.size(); ++i) ran |= FindNote(Key(i, 0) + "/na").has_value();
  }
  if (ran || !b.unavailable.empty()) {
    std::printf("## 3. The plug-in through the bundle: CPU time per second of 48 kHz audio\n\n");
  }
  if (!b.unavailable.empty()) {
    std::printf("not available: %s\n\n", b.unavailable.c_str());
  } else if (ran) {
    std::printf("CPU ms per second of audio (all threads; %% of one core), allocations on the "
                "audio path during one second\n\n");
    std::vector<std::string> header = {"edition"};
    for (int block : kBlockSizes) {
      header.push_back("block " + std::to_string(block) + " CPU ms");
      header.push_back("allocs");
    }
    Table table(header);
    std::vector<std::string> missing;
    bool allocated = false;
    for (std::size_t i = 0; i < b.editions.size(); ++i) {
      if (auto na = FindNote(Key(i, 0) + "/na")) {
        missing.push_back(*na);
        continue;
      }
      std::vector<std::string> row = {b.editions[i].name};
      for (int block : kBlockSizes) {
        const Timing* t = FindTiming(Key(i, block));
        if (t == nullptr) {
          row.insert(row.end(), {"-", "-"});
        } else if (!t->error.empty()) {
          row.insert(row.end(), {"failed: " + t->error, FindNote(Key(i, block) + "/alloc").value_or("-")});
        } else {
          row.push_back(Fixed(t->cpuNs / 1e6, 3) + " (" + Fixed(t->cpuNs / 1e7, 2) + "%)");
          const std::string allocs = FindNote(Key(i, block) + "/alloc").value_or("-");
          allocated |= allocs != "0" && allocs != "-";
          row.push_back(allocs);
        }
      }
      table.AddRow(row);
    }
    table.Print();
    if (allocated) std::printf("warning: the audio path allocated (it must not)\n\n");
    for (const auto& m : missing) std::printf("not available: %s\n", m.c_str());
    if (!missing.empty()) std::printf("\n");
  }
  if (b.factory != nullptr) host::Release(b.factory);
  b.factory = nullptr;
  if (b.module) {
    b.module->Exit();
    b.module.reset();
  }
}

}  // namespace bench
