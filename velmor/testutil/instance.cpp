/*
 * Drives one plugin instance linked into the test executable, and builds the audio blocks it
 * processes. The instance is made through the module's factory, then held through three interface
 * pointers that share one object; setup calls go through the interface tables, while the id and
 * reference count are read from the bridge's own struct. A block owns its sample vectors, and the
 * process data only points into them. Each channel ends in guard samples, so a write past the last
 * frame can be detected after processing.
 */
#include "velmor/testutil/instance.h"

#include "velmor/pkg/plugin/cbridge/cbridge.h"

namespace velmor::testutil {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)

TestInstance::TestInstance(const TestPlugin& plugin) : module(Module::InProcess()) {
  factory = module->Factory();
  if (factory == nullptr) return;
  const auto cid = plugin.info.UID();
  void* obj = nullptr;
  if (factory->lpVtbl->createInstance(factory, reinterpret_cast<const char*>(cid.data()),
                                      IIDArg(Steinberg_Vst_IComponent_iid), &obj) != kResultOk) {
    return;
  }
  c = static_cast<Steinberg_Vst_IComponent*>(obj);
  a = Query<Steinberg_Vst_IAudioProcessor>(c, Steinberg_Vst_IAudioProcessor_iid);
  e = Query<Steinberg_Vst_IEditController>(c, Steinberg_Vst_IEditController_iid);
  // The cast relies on the component pointer addressing the bridge's own struct, so it suits only
  // objects made by that bridge.
  id = reinterpret_cast<velmor::plugin::cbridge::Component*>(c)->vmComponent;
}

TestInstance::~TestInstance() {
  // A no-op if the test already released the instance, since Release clears the pointers.
  Release();
  if (factory != nullptr) factory->lpVtbl->release(factory);
}

bool TestInstance::Setup(double sampleRate, int32_t maxBlock) {
  if (c == nullptr) return false;
  // The chain stops at the first step that does not answer kResultOk, so later steps never run on
  // a half-prepared instance.
  return ct().initialize(c, nullptr) == kResultOk && SetupProcessing(sampleRate, maxBlock) == kResultOk &&
         ct().setActive(c, 1) == kResultOk && at().setProcessing(a, 1) == kResultOk;
}

tresult TestInstance::SetupProcessing(double sampleRate, int32_t maxBlock, int32_t sampleSize) {
  return testutil::SetupProcessing(a, sampleRate, maxBlock, sampleSize);
}

// The component goes last, so its answer counts what remains after all three references are
// returned: 0 when nothing else holds the object. A repeated call also gives 0.
uint32_t TestInstance::Release() {
  uint32_t last = 0;
  if (e != nullptr) testutil::Release(e);
  if (a != nullptr) testutil::Release(a);
  if (c != nullptr) last = testutil::Release(c);
  c = nullptr, a = nullptr, e = nullptr;
  return last;
}

int32_t TestInstance::References() const {
  if (c == nullptr) return 0;
  return reinterpret_cast<const velmor::plugin::cbridge::Component*>(c)->refCount.load();
}

// ---------------------------------------------------------------------------
// Block

Block::Block(std::vector<int32_t> ins, std::vector<int32_t> outs, int32_t samples) : samples_(samples) {
  // A negative sample count allocates guards only, yet reaches numSamples unchanged.
  const size_t length = static_cast<size_t>(samples < 0 ? 0 : samples) + kGuard;
  auto build = [&](const std::vector<int32_t>& counts, std::vector<std::vector<std::vector<float>>>& store,
                   std::vector<std::vector<float*>>& pointers, std::vector<Steinberg_Vst_AudioBusBuffers>& buses,
                   bool input) {
    store.resize(counts.size());
    pointers.resize(counts.size());
    buses.resize(counts.size());
    for (size_t b = 0; b < counts.size(); ++b) {
      for (int32_t ch = 0; ch < counts[b]; ++ch) {
        std::vector<float> channel(length, kGuardValue);
        for (size_t i = 0; i + kGuard < length; ++i) {
          // Input values encode their place: bus 1, channel 2, frame 3 holds 1203. From frame 100
          // on, values repeat those of the next channel.
          channel[i] = input ? static_cast<float>(1000 * b + 100 * static_cast<size_t>(ch) + i) : 0.0f;
        }
        store[b].push_back(std::move(channel));
      }
      for (auto& channel : store[b]) pointers[b].push_back(channel.data());
      buses[b] = Steinberg_Vst_AudioBusBuffers{};
      buses[b].numChannels = counts[b];
      // Taken after the last push_back, because growth would move the pointer array.
      buses[b].channelBuffers32 = pointers[b].data();
    }
  };
  build(ins, inputSamples, inputPointers, inputs, true);
  build(outs, outputSamples, outputPointers, outputs, false);
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample32;
  data.numSamples = samples;
  data.numInputs = static_cast<int32_t>(inputs.size());
  data.numOutputs = static_cast<int32_t>(outputs.size());
  data.inputs = inputs.empty() ? nullptr : inputs.data();
  data.outputs = outputs.empty() ? nullptr : outputs.data();
}

bool Block::GuardsIntact() const {
  for (const auto* store : {&inputSamples, &outputSamples}) {
    for (const auto& bus : *store) {
      for (const auto& channel : bus) {
        for (size_t i = channel.size() - kGuard; i < channel.size(); ++i) {
          if (channel[i] != kGuardValue) return false;
        }
      }
    }
  }
  return true;
}

void Block::FillOutputs(float v) {
  for (auto& bus : outputSamples) {
    for (auto& channel : bus) {
      for (size_t i = 0; i + kGuard < channel.size(); ++i) channel[i] = v;
    }
  }
}

// Compares exactly, and is true when there are no output frames.
bool Block::OutputsAre(float v) const {
  for (const auto& bus : outputSamples) {
    for (const auto& channel : bus) {
      for (size_t i = 0; i + kGuard < channel.size(); ++i) {
        if (channel[i] != v) return false;
      }
    }
  }
  return true;
}

}  // namespace velmor::testutil
