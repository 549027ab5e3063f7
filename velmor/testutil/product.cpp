/*
 * Scripted processors that stand in for a product: most entry points pass their name to `call`,
 * which logs it and lets the test's hook choose a status or throw, then answer from plain fields
 * the test has set. TestPlugin builds processors through the test's own function and remembers the
 * newest, so a test can reach the one behind the bridge and read its logs. The derived processors
 * share that log, hook and registry, and add factory programs, text state or a record of each
 * audio call.
 */
#include "velmor/testutil/product.h"

#include <algorithm>
#include <cmath>

#include "base/io.h"

namespace velmor::testutil {

// ---------------------------------------------------------------------------
// TestProcessor

TestProcessor::TestProcessor(vbus::Configuration b) : buses(std::move(b)), registry(vparam::NewRegistry()) {}

// The name is logged before the hook runs, so a call that the hook fails or faults still appears
// in `calls`.
base::Status TestProcessor::call(std::string_view method) {
  calls.emplace_back(method);
  if (hook) return hook(method);
  return base::OkStatus();
}

// The return type has no room for an error, so a status from the hook is dropped here; only a
// throw reaches the caller.
vbus::Configuration* TestProcessor::GetBuses() {
  (void)call("GetBuses");
  return noBuses ? nullptr : &buses;
}

int32_t TestProcessor::GetLatencySamples() {
  (void)call("GetLatencySamples");
  // A normalised value of 0.25 gives lround(250), so 250 samples. If the registry lookup does not
  // succeed, the fixed `latency` answers instead.
  if (latencyFrom) {
    const auto [value, ok] = registry->GetNormalized(*latencyFrom);
    if (ok) return static_cast<int32_t>(std::lround(value * 1000));
  }
  return latency;
}

vparam::Registry* TestProcessor::GetParameters() { return noRegistry ? nullptr : registry.get(); }

int32_t TestProcessor::GetTailSamples() {
  (void)call("GetTailSamples");
  return tail;
}

// The arguments are stored before the hook runs, so a test can read them even when the hook makes
// this fail.
base::Status TestProcessor::Initialize(double sampleRate, int32_t maxBlockSize) {
  lastSampleRate = sampleRate;
  lastMaxBlockSize = maxBlockSize;
  return call("Initialize");
}

void TestProcessor::ProcessAudio(vplugin::process::Context&) { (void)call("ProcessAudio"); }

// The argument is part of the logged name, so a hook can fail activation and still let
// deactivation pass.
base::Status TestProcessor::SetActive(bool active) { return call(active ? "SetActive(true)" : "SetActive(false)"); }

// ---------------------------------------------------------------------------
// RichProcessor

RichProcessor::RichProcessor(vbus::Configuration b) : TestProcessor(std::move(b)) {
  programs = vplugin::FactoryProgramList{
      .ID = 7,
      .Name = "Test Programs",
      .ParameterID = 100,
      .Names = {"first", "second", "third"},
      .DefaultIndex = 0,
  };
}

vplugin::FactoryProgramList RichProcessor::FactoryPrograms() {
  (void)call("FactoryPrograms");
  return programs;
}

void RichProcessor::ApplyFactoryProgram(int32_t index) {
  (void)call("ApplyFactoryProgram");
  // The index is kept as received, without a check against `programs`, and also when the hook
  // returned an error; a throwing hook leaves it out.
  applied.push_back(index);
}

std::optional<uint32_t> RichProcessor::MIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                                int16_t controller) {
  (void)call("MIDIControllerAssignment");
  if (mapping) return mapping(busIndex, channel, controller);
  return std::nullopt;
}

base::Status RichProcessor::Terminate() {
  ++terminateCalls;
  return call("Terminate");
}

void RichProcessor::SetLatencyChangeNotifier(std::function<void()> notify) { notifier = std::move(notify); }

void RichProcessor::ObserveHostCall(const vplugin::HostCall& c) {
  // The lock keeps both lists in step, so entry i of each is the same call. It is still held while
  // the hook runs, so a hook must not lock `observedMu` itself.
  std::lock_guard lock(observedMu);
  observed.emplace_back(c.Method);
  observedCalls.push_back(c);
  if (hook) {
    // A hook may fault on a traced call ("trace:<method>").
    (void)hook(std::string("trace:") + std::string(c.Method));
  }
}

void RichProcessor::ControllerParameterChanged(uint32_t id, double value) {
  controllerChanges.emplace_back(id, value);
}

base::Status RichProcessor::SetProcessing(bool on) { return call(on ? "SetProcessing(true)" : "SetProcessing(false)"); }

// ---------------------------------------------------------------------------
// StateProcessor

namespace {

// Reads chunks of up to 64 bytes until end of file. The text grows in a local and is moved out
// only at the end, so a failed read leaves `out` as it was.
base::Status readAllText(base::Reader& reader, std::string& out) {
  std::string text;
  uint8_t buf[64];
  for (;;) {
    auto got = reader.Read(buf);
    if (!got) {
      if (got.error().Is(base::ErrEOF)) break;
      return base::Unexpected(got.error());
    }
    text.append(reinterpret_cast<const char*>(buf), *got);
  }
  out = std::move(text);
  return base::OkStatus();
}

// Writes the bare bytes with no length or terminator; on loading, the end of the reader is what
// marks the end of the text.
base::Status writeText(base::Writer& writer, const std::string& text) {
  return writer.Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

StateProcessor::StateProcessor() = default;

base::Status StateProcessor::LoadCustomState(base::Reader& reader) {
  // A failing hook returns before the reader is touched, so `custom` keeps its old text.
  if (auto st = call("LoadCustomState"); !st) return st;
  return readAllText(reader, custom);
}

base::Status StateProcessor::SaveCustomState(base::Writer& writer) {
  if (auto st = call("SaveCustomState"); !st) return st;
  return writeText(writer, custom);
}

base::Status StateProcessor::LoadEditorState(base::Reader& reader) {
  if (auto st = call("LoadEditorState"); !st) return st;
  return readAllText(reader, editor);
}

base::Status StateProcessor::SaveEditorState(base::Writer& writer) {
  if (auto st = call("SaveEditorState"); !st) return st;
  return writeText(writer, editor);
}

// ---------------------------------------------------------------------------
// RecordingProcessor

RecordingProcessor::RecordingProcessor(vbus::Configuration b) : TestProcessor(std::move(b)) {}

void RecordingProcessor::ProcessAudio(vplugin::process::Context& ctx) {
  ++processCalls;
  if (!recording) {
    // Both minimums guard against unequal layouts: with two inputs and one output only channel 0
    // is copied, and surplus output channels or samples stay untouched.
    const size_t n = std::min(ctx.Input.size(), ctx.Output.size());
    for (size_t c = 0; c < n; ++c) {
      const size_t len = std::min(ctx.Input[c].size(), ctx.Output[c].size());
      for (size_t i = 0; i < len; ++i) ctx.Output[c][i] = ctx.Input[c][i];
    }
    if (onProcess) onProcess(ctx, 0);
    return;
  }
  Piece p;
  p.numSamples = ctx.NumSamples();
  p.sampleRate = ctx.SampleRate;
  for (std::span<float> c : ctx.Input) {
    // Only the address is kept, not the samples, so a test can check which buffer was passed but
    // may read through it only while that buffer lives.
    p.input.push_back(c.data());
    p.inputLengths.push_back(c.size());
  }
  for (std::span<float> c : ctx.Output) {
    p.output.push_back(c.data());
    p.outputLengths.push_back(c.size());
  }
  if (ctx.Buses != nullptr) {
    for (const auto& b : ctx.Buses->InputBuses) p.inputBuses.push_back(b.Channels.size());
    for (const auto& b : ctx.Buses->OutputBuses) p.outputBuses.push_back(b.Channels.size());
  }
  ctx.Events().InputQueue().AppendAllEvents(p.events);
  p.transport = ctx.Transport;
  // Values are read during this call, in the order of `watched`, so values[i] belongs to
  // watched[i].
  for (uint32_t id : watched) p.values.push_back(registry->GetNormalized(id).first);
  p.changes = static_cast<int64_t>(ctx.GetParameterChanges().size());
  p.coalesced = ctx.CoalescedCount();
  p.dropped = ctx.DroppedCount();
  // Stored before `onProcess` runs, so the record survives a throw there and the index passed on
  // already refers to it.
  pieces.push_back(std::move(p));
  if (onProcess) onProcess(ctx, pieces.size() - 1);
}

void RecordingProcessor::AutomationParameterChanged(uint32_t id, double value) {
  ++automationCalls;
  // With two pieces stored the count is 2, which places this change ahead of pieces[2].
  if (recording) automation.push_back({id, value, pieces.size()});
}

int RecordingProcessor::OutputEventCapacity(int32_t maxBlockSize) {
  capacityAskedWith = maxBlockSize;
  return outputCapacity;
}

vbus::Configuration NoteBuses() {
  std::vector<vbus::Info> audio = {
      vbus::newInfo(vbus::MediaType::kAudio, vbus::Direction::kInput, 2, "Stereo In", vbus::Type::kMain, true),
      vbus::newInfo(vbus::MediaType::kAudio, vbus::Direction::kOutput, 2, "Stereo Out", vbus::Type::kMain, true),
  };
  std::vector<vbus::Info> events = {
      vbus::newInfo(vbus::MediaType::kEvent, vbus::Direction::kInput, 16, "MIDI In", vbus::Type::kMain, true),
      vbus::newInfo(vbus::MediaType::kEvent, vbus::Direction::kOutput, 16, "MIDI Out", vbus::Type::kMain, true),
  };
  return vbus::Configuration(std::move(audio), std::move(events));
}

// ---------------------------------------------------------------------------
// TestPlugin

TestPlugin::TestPlugin(std::string id, std::string name, Make make)
    : info{.ID = std::move(id), .Name = std::move(name), .Version = "1.0.0", .Vendor = "Velmor Tests",
           .Category = "Fx"},
      make_(std::move(make)) {}

std::unique_ptr<vplugin::Processor> TestPlugin::CreateProcessor() const {
  std::unique_ptr<vplugin::Processor> p = make_ ? make_() : nullptr;
  // A raw pointer without ownership: it must not be used once the component has destroyed the
  // processor. An empty `make_` or a null result resets it to null.
  last_.store(p.get());
  return p;
}

framework::plugin::Info TestPlugin::GetInfo() const { return info; }

void AddParameter(vparam::Registry& registry, uint32_t id, std::string name, int32_t steps) {
  auto builder = vparam::New(id, std::move(name));
  // Range end and step count are the same number, so 4 gives a range of 0 to 4 in 4 steps; zero or
  // a negative count keeps the builder's defaults.
  if (steps > 0) builder.Range(0, steps).Steps(steps);
  (void)registry.Add(builder.Build());
}

}  // namespace velmor::testutil
