// File: velmor/testutil/instance.h
//
// One plug-in instance as a host holds it: made through the module's
// factory (GetPluginFactory of the in-process module) and reached only
// through its VST 3 tables. Everything it holds is released at the end.
//
//   TestInstance i(*plugin);            // createInstance of the class
//   i.Setup(48000, 512);                // initialize, setupProcessing,
//                                       // setActive(1), setProcessing(1)
//   i.at().process(i.a, &data);
#ifndef VELMOR_TESTUTIL_INSTANCE_H_
#define VELMOR_TESTUTIL_INSTANCE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "velmor/pkg/vst3/vst3.h"
#include "velmor/testutil/host.h"
#include "velmor/testutil/product.h"

namespace velmor::testutil {

class TestInstance {
 public:
  explicit TestInstance(const TestPlugin& plugin);
  ~TestInstance();
  TestInstance(const TestInstance&) = delete;
  TestInstance& operator=(const TestInstance&) = delete;

  // Setup(rate, block): initialize, setupProcessing (32-bit, real time),
  // setActive(1) and setProcessing(1); true when all answered 0.
  bool Setup(double sampleRate, int32_t maxBlock);
  // SetupProcessing(rate, block, sampleSize): setupProcessing's answer.
  vst3::tresult SetupProcessing(double sampleRate, int32_t maxBlock, int32_t sampleSize = vst3::kSample32);

  // Release(): releases every interface; the answer of the last release.
  uint32_t Release();
  // References(): the interface object's reference count.
  int32_t References() const;

  const vst3::Steinberg_Vst_IComponentVtbl& ct() const { return *c->lpVtbl; }
  const vst3::Steinberg_Vst_IAudioProcessorVtbl& at() const { return *a->lpVtbl; }
  const vst3::Steinberg_Vst_IEditControllerVtbl& et() const { return *e->lpVtbl; }

  std::unique_ptr<Module> module;
  vst3::Steinberg_IPluginFactory* factory = nullptr;
  vst3::Steinberg_Vst_IComponent* c = nullptr;
  vst3::Steinberg_Vst_IAudioProcessor* a = nullptr;
  vst3::Steinberg_Vst_IEditController* e = nullptr;
  uintptr_t id = 0;
};

// Block: host buffers and process data for one bus layout. Every channel
// holds `samples` samples followed by `kGuard` guard samples that nobody may
// write; inputs hold 1000 * bus + 100 * channel + i at sample i.
class Block {
 public:
  static constexpr size_t kGuard = 16;
  static constexpr float kGuardValue = -777.0f;

  // Block(inputChannels, outputChannels, samples): one host bus per entry
  // of the two lists.
  Block(std::vector<int32_t> inputChannels, std::vector<int32_t> outputChannels, int32_t samples);
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  vst3::Steinberg_Vst_ProcessData data{};
  vst3::Steinberg_Vst_ProcessContext context{};
  std::vector<vst3::Steinberg_Vst_AudioBusBuffers> inputs, outputs;
  // Sample storage per bus and channel, and the pointer arrays.
  std::vector<std::vector<std::vector<float>>> inputSamples, outputSamples;
  std::vector<std::vector<float*>> inputPointers, outputPointers;

  float* In(size_t bus, size_t channel) { return inputSamples[bus][channel].data(); }
  float* Out(size_t bus, size_t channel) { return outputSamples[bus][channel].data(); }
  // GuardsIntact(): no guard sample of any channel changed.
  bool GuardsIntact() const;
  // FillOutputs(v): every output sample (not the guards) set to v.
  void FillOutputs(float v);
  // OutputsAre(v): every output sample is v.
  bool OutputsAre(float v) const;

 private:
  int32_t samples_;
};

}  // namespace velmor::testutil

#endif  // VELMOR_TESTUTIL_INSTANCE_H_
