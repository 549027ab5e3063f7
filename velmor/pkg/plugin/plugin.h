// File: velmor/pkg/plugin/plugin.h
//
// The VST 3 host bridge's logic side: the contract that plug-ins implement
// and the calls through which a plug-in registers itself.
//
// A plug-in class is a `Plugin` (its `Info` and a factory of processors).
// The plug-in's product registration calls `SetFactoryInfo` and
// `RegisterClasses` once at module start-up, before any host call:
//
//   plugin::SetFactoryInfo({.Vendor = "QRN", .URL = "", .Email = ""});
//   if (auto st = plugin::RegisterClasses({std::make_shared<MyEdition>()}); !st) ...
//
// Every instance that a host creates owns one `Processor`. The bridge calls
// `Initialize`, `SetActive` and the static questions on the host's
// user-interface thread and `ProcessAudio` on its audio thread; a processor
// never sees two calls at once except that its parameter registry (atomic
// values under a read-write lock) is read by both threads.
//
// Optional interfaces (`FactoryProgramProvider`, `EditorProvider`, ...) are
// separate abstract classes that a processor derives from beside
// `Processor`; the bridge finds them with dynamic_cast at the moments that
// each one documents. Faults (exceptions) thrown by any of these methods are
// caught at the bridge's boundary and logged; they never reach the host.
#ifndef VELMOR_PKG_PLUGIN_PLUGIN_H_
#define VELMOR_PKG_PLUGIN_PLUGIN_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/io.h"
#include "velmor/pkg/framework/bus/bus.h"
#include "velmor/pkg/framework/param/registry.h"
#include "velmor/pkg/framework/plugin/plugin.h"
#include "velmor/pkg/framework/process/process.h"
#include "velmor/pkg/plugin/editor.h"

namespace velmor::plugin {

namespace bus = framework::bus;
namespace param = framework::param;
namespace process = framework::process;

// Processor: every plug-in processor.
class Processor {
 public:
  virtual ~Processor() = default;

  // GetBuses(): the processor's bus layout, or null. The configuration lives
  // as long as the processor.
  virtual bus::Configuration* GetBuses() = 0;
  // GetLatencySamples(): the latency reported to the host.
  virtual int32_t GetLatencySamples() = 0;
  // GetParameters(): the processor's parameter registry, or null. The bridge
  // adds its own parameters (the program list) to it.
  virtual param::Registry* GetParameters() = 0;
  // GetTailSamples(): the tail reported to the host.
  virtual int32_t GetTailSamples() = 0;
  // Initialize(sampleRate, maxBlockSize): at the host's initialize and at
  // every processing set-up.
  virtual base::Status Initialize(double sampleRate, int32_t maxBlockSize) = 0;
  // ProcessAudio(context): once per processed piece of a block (audio thread).
  virtual void ProcessAudio(process::Context& context) = 0;
  // SetActive(active): at every activation change.
  virtual base::Status SetActive(bool active) = 0;
};

// HostCall: one traced host call, handed to a HostCallObserver. `Method` is
// a static text such as "IComponent.setActive"; members a call does not fill
// are 0.
struct HostCall {
  std::string_view Method;
  int64_t Int[3] = {0, 0, 0};
  double Float = 0;
};

// HostCallObserver: sees every traced host call before its work, on the
// calling host thread (the audio thread included): it must not block.
class HostCallObserver {
 public:
  virtual ~HostCallObserver() = default;
  virtual void ObserveHostCall(const HostCall& call) = 0;
};

// FactoryProgramList: the one list of named factory programs of a processor.
struct FactoryProgramList {
  int32_t ID = 0;                  // list identifier reported to the host
  std::string Name;                // list name, also the unit's name
  uint32_t ParameterID = 0;        // identifier of the "Program" parameter
  std::vector<std::string> Names;  // program names, index = program number
  int32_t DefaultIndex = 0;        // program selected at creation
};

// FactoryProgramProvider: a processor with factory programs. Asked once at
// instance creation; the bridge then exposes a "Program" list parameter and
// calls ApplyFactoryProgram when a program is selected (on the audio thread
// while processing, otherwise on the controller's thread).
class FactoryProgramProvider {
 public:
  virtual ~FactoryProgramProvider() = default;
  virtual FactoryProgramList FactoryPrograms() = 0;
  virtual void ApplyFactoryProgram(int32_t index) = 0;
};

// EditorProvider: a processor with an editor; asked at each view request.
// Nothing (null) means no view.
class EditorProvider {
 public:
  virtual ~EditorProvider() = default;
  virtual std::unique_ptr<EditorView> CreateEditor(EditorContext context) = 0;
};

// EditorStateProvider: the edit controller's own state (its getState and
// setState); without it the controller state is a copy of the component
// state.
class EditorStateProvider {
 public:
  virtual ~EditorStateProvider() = default;
  virtual base::Status LoadEditorState(base::Reader& reader) = 0;
  virtual base::Status SaveEditorState(base::Writer& writer) = 0;
};

// StatefulProcessor: custom data stored in the component state after the
// parameter values.
class StatefulProcessor {
 public:
  virtual ~StatefulProcessor() = default;
  virtual base::Status LoadCustomState(base::Reader& reader) = 0;
  virtual base::Status SaveCustomState(base::Writer& writer) = 0;
};

// MIDIControllerMapper: maps MIDI controllers (0..127, 128 aftertouch, 129
// pitch bend) of an input event bus and channel to parameters. Nothing means
// no assignment.
class MIDIControllerMapper {
 public:
  virtual ~MIDIControllerMapper() = default;
  virtual std::optional<uint32_t> MIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                           int16_t controller) = 0;
};

// LatencyChangeProcessor: receives, at instance creation, a function that
// makes the host re-read the latency (when it has given a component
// handler). The function may be called from any thread.
class LatencyChangeProcessor {
 public:
  virtual ~LatencyChangeProcessor() = default;
  virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

// TerminatingProcessor: told once when the instance terminates (a failure
// is retried by the next terminate).
class TerminatingProcessor {
 public:
  virtual ~TerminatingProcessor() = default;
  virtual base::Status Terminate() = 0;
};

// ProcessingStateProcessor: told first when the host switches processing;
// an error refuses the switch.
class ProcessingStateProcessor {
 public:
  virtual ~ProcessingStateProcessor() = default;
  virtual base::Status SetProcessing(bool on) = 0;
};

// OutputEventCapacityProvider: how many output events a block may produce.
class OutputEventCapacityProvider {
 public:
  virtual ~OutputEventCapacityProvider() = default;
  virtual int OutputEventCapacity(int32_t maxBlockSize) = 0;
};

// AutomationParameterProcessor: told of each host automation value applied
// inside a process call (audio thread).
class AutomationParameterProcessor {
 public:
  virtual ~AutomationParameterProcessor() = default;
  virtual void AutomationParameterChanged(uint32_t id, double value) = 0;
};

// ControllerParameterProcessor: told of each value that the edit controller
// sets (controller thread).
class ControllerParameterProcessor {
 public:
  virtual ~ControllerParameterProcessor() = default;
  virtual void ControllerParameterChanged(uint32_t id, double value) = 0;
};

// Plugin: one plug-in class of the module. Both calls may come from any
// host thread; `CreateProcessor` gives a fresh processor on each call (null
// refuses the instance).
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::unique_ptr<Processor> CreateProcessor() const = 0;
  virtual framework::plugin::Info GetInfo() const = 0;
};

// FactoryInfo: the factory record reported to hosts.
struct FactoryInfo {
  std::string Vendor;
  std::string URL;
  std::string Email;
};

// SetFactoryInfo(info): replaces the whole factory record. Called at
// start-up, before any host call.
void SetFactoryInfo(FactoryInfo info);

// GetFactoryInfo(): a copy of the current factory record (initially the
// framework's own: vendor "Velmor").
FactoryInfo GetFactoryInfo();

// RegisterClasses(plugins): validates the list and publishes it as the
// factory's class list, in this order. Errors (nothing is published then):
//   "register classes: at least one plugin is required"
//   "register class %d: plugin is nil"
//   "register class %d: %w"              (the Info's ValidateUID error)
//   "register class %d: duplicate class ID for %q"
// A list published earlier stays in force after a failure. The bridge keeps
// the plug-ins for the life of the module.
base::Status RegisterClasses(std::vector<std::shared_ptr<const Plugin>> plugins);

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_PLUGIN_H_
