// File: velmor/testutil/product.h
//
// A small test product for the bridge: processors whose behaviour the test
// sets (buses, latency, parameters, errors and faults per method) and that
// record what the bridge asked of them, and a `TestPlugin` that registers
// them as classes.
//
//   auto plugin = std::make_shared<TestPlugin>("velmor.test.plain", "Plain",
//                                              [] { return std::make_unique<TestProcessor>(); });
//   ASSERT_TRUE(plugin::RegisterClasses({plugin}));
//
// `Hook` runs first in every processor method with the method's name: return
// an error to make a method that reports errors fail, or throw to fault.
#ifndef VELMOR_TESTUTIL_PRODUCT_H_
#define VELMOR_TESTUTIL_PRODUCT_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmor/pkg/plugin/plugin.h"

namespace velmor::testutil {

namespace vplugin = velmor::plugin;
namespace vbus = velmor::framework::bus;
namespace vparam = velmor::framework::param;

// TestProcessor: a plain processor (no optional interface).
class TestProcessor : public vplugin::Processor {
 public:
  using Hook = std::function<base::Status(std::string_view method)>;

  explicit TestProcessor(vbus::Configuration buses = vbus::Stereo());

  vbus::Configuration* GetBuses() override;
  int32_t GetLatencySamples() override;
  vparam::Registry* GetParameters() override;
  int32_t GetTailSamples() override;
  base::Status Initialize(double sampleRate, int32_t maxBlockSize) override;
  void ProcessAudio(vplugin::process::Context& context) override;
  base::Status SetActive(bool active) override;

  // call(method): records the call and runs the hook.
  base::Status call(std::string_view method);

  Hook hook;
  int32_t latency = 0;
  int32_t tail = 0;
  // latencyFrom: when set, the latency follows this parameter's normalised
  // value (value * 1000 samples).
  std::optional<uint32_t> latencyFrom;
  bool noRegistry = false;  // GetParameters gives null
  bool noBuses = false;     // GetBuses gives null
  vbus::Configuration buses;
  std::unique_ptr<vparam::Registry> registry;
  std::vector<std::string> calls;
  double lastSampleRate = 0;
  int32_t lastMaxBlockSize = 0;
};

// RichProcessor: a processor with every optional interface except custom
// and editor state.
class RichProcessor : public TestProcessor,
                      public vplugin::FactoryProgramProvider,
                      public vplugin::MIDIControllerMapper,
                      public vplugin::TerminatingProcessor,
                      public vplugin::LatencyChangeProcessor,
                      public vplugin::HostCallObserver,
                      public vplugin::ControllerParameterProcessor,
                      public vplugin::ProcessingStateProcessor {
 public:
  explicit RichProcessor(vbus::Configuration buses = vbus::Stereo());

  vplugin::FactoryProgramList FactoryPrograms() override;
  void ApplyFactoryProgram(int32_t index) override;
  std::optional<uint32_t> MIDIControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller) override;
  base::Status Terminate() override;
  void SetLatencyChangeNotifier(std::function<void()> notify) override;
  void ObserveHostCall(const vplugin::HostCall& call) override;
  void ControllerParameterChanged(uint32_t id, double value) override;
  base::Status SetProcessing(bool on) override;

  vplugin::FactoryProgramList programs;  // "Test Programs": "first", "second", "third"
  std::function<std::optional<uint32_t>(int32_t, int16_t, int16_t)> mapping;
  std::vector<int32_t> applied;       // ApplyFactoryProgram indices
  std::vector<std::string> observed;  // traced host-call names
  std::vector<vplugin::HostCall> observedCalls;
  std::vector<std::pair<uint32_t, double>> controllerChanges;
  std::function<void()> notifier;
  int32_t terminateCalls = 0;
  std::mutex observedMu;
};

// StateProcessor: a processor with custom component state and its own
// editor state; both are the text in `custom` / `editor`.
class StateProcessor : public TestProcessor,
                       public vplugin::StatefulProcessor,
                       public vplugin::EditorStateProvider {
 public:
  StateProcessor();

  base::Status LoadCustomState(base::Reader& reader) override;
  base::Status SaveCustomState(base::Writer& writer) override;
  base::Status LoadEditorState(base::Reader& reader) override;
  base::Status SaveEditorState(base::Writer& writer) override;

  std::string custom = "custom";
  std::string editor = "editor";
};

// RecordingProcessor: records what every ProcessAudio call saw (one
// `Piece` per call) and every automation value it was told of. `onProcess`
// runs inside ProcessAudio after the record is taken (to add output events
// or fault). With `recording` off, nothing is recorded or allocated:
// ProcessAudio copies each input channel to the output channel of the same
// index, counts the call and runs `onProcess`; automation is only counted.
class RecordingProcessor : public TestProcessor,
                           public vplugin::AutomationParameterProcessor,
                           public vplugin::OutputEventCapacityProvider {
 public:
  struct Piece {
    int64_t numSamples = 0;
    double sampleRate = 0;
    std::vector<const float*> input, output;  // first sample of each channel
    std::vector<size_t> inputLengths, outputLengths;
    std::vector<size_t> inputBuses, outputBuses;  // channels of each bus view
    std::vector<midi::Event> events;              // the input queue
    vplugin::process::TransportInfo transport;
    std::vector<double> values;  // normalised value of each `watched` parameter
    int64_t changes = 0, coalesced = 0, dropped = 0;
  };

  explicit RecordingProcessor(vbus::Configuration buses = vbus::Stereo());

  void ProcessAudio(vplugin::process::Context& context) override;
  void AutomationParameterChanged(uint32_t id, double value) override;
  int OutputEventCapacity(int32_t maxBlockSize) override;

  bool recording = true;
  std::vector<uint32_t> watched;
  std::vector<Piece> pieces;
  // (identifier, value, pieces processed before it)
  struct Automation {
    uint32_t id;
    double value;
    size_t piecesBefore;
  };
  std::vector<Automation> automation;
  std::function<void(vplugin::process::Context&, size_t piece)> onProcess;
  int outputCapacity = 0;
  int32_t capacityAskedWith = -1;
  int64_t processCalls = 0;
  int64_t automationCalls = 0;
};

// NoteBuses(): stereo audio in and out, a MIDI input and a MIDI output bus.
vbus::Configuration NoteBuses();

// TestPlugin: one class; `make` builds each new processor.
class TestPlugin : public vplugin::Plugin {
 public:
  using Make = std::function<std::unique_ptr<vplugin::Processor>()>;

  TestPlugin(std::string id, std::string name, Make make);

  std::unique_ptr<vplugin::Processor> CreateProcessor() const override;
  framework::plugin::Info GetInfo() const override;

  // last(): the processor made by the latest CreateProcessor (owned by its
  // component), or null.
  vplugin::Processor* last() const { return last_.load(); }
  template <class P>
  P* lastAs() const {
    return dynamic_cast<P*>(last_.load());
  }

  framework::plugin::Info info;

 private:
  Make make_;
  mutable std::atomic<vplugin::Processor*> last_{nullptr};
};

// AddParameter(registry, id, name, steps): a parameter 0..steps (continuous
// 0..1 for steps 0) registered for the tests.
void AddParameter(vparam::Registry& registry, uint32_t id, std::string name, int32_t steps = 0);

}  // namespace velmor::testutil

#endif  // VELMOR_TESTUTIL_PRODUCT_H_
