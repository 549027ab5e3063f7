// Fuzzes the audio path through the VST 3 tables: a fresh instance is set
// up from the input's first bytes, then every following record of the input
// becomes one process call with host data of the input's choosing: sample
// counts (negative ones too), bus and channel counts that need not match the
// processor's, null channel arrays and pointers, parameter queues with
// unsorted, unreadable and out-of-range points, events of every type, a
// transport record or none, 32- or 64-bit samples, and bus and processing
// switches between the calls.
//
// Host memory is exactly as large as the host says (every channel holds
// numSamples samples, every array numChannels or numBuses entries), so the
// address sanitizer reports any read or write beyond what the host gave.
// The processor writes every sample of every output channel it is handed
// and checks that each channel holds exactly the block's length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velmor/pkg/plugin/plugin.h"
#include "velmor/pkg/vst3/vst3.h"

// Turns one fuzz input into a whole host session: register the class once, create the instance,
// set up, run up to eight rounds, terminate, release. A single Input cursor is shared by all
// steps, so the order of reads decides what each byte means, and moving one read changes how a
// saved input replays. Queue, Changes and Events are plain structs with hand-filled function
// tables that play the host's side of the interfaces. Checks sit on both ends, in FuzzProcessor
// for what reaches the processor and in eAdd and the main loop for what comes back, and a broken
// rule ends in __builtin_trap.
extern "C" void* GetPluginFactory();

namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)
namespace vplugin = velmor::plugin;
namespace param = velmor::framework::param;
namespace bus = velmor::framework::bus;
namespace midi = velmor::midi;

// Reads the input front to back; zeros once it is used up.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  bool empty() const { return pos >= size; }
  // Past the end this gives 0 and leaves pos alone, so a record cut short is still completed, with
  // zeros.
  uint8_t u8() { return pos < size ? data[pos++] : 0; }
  int16_t i16() { return static_cast<int16_t>(u8() | (u8() << 8)); }
  int32_t i32() { return static_cast<int32_t>(static_cast<uint32_t>(i16()) << 16 | static_cast<uint16_t>(i16())); }
  float f32() {
    uint32_t bits = static_cast<uint32_t>(i32());
    float f;
    // Copying the bits lets any pattern through, NaN and infinities included, without breaking
    // aliasing rules.
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double f64() {
    uint64_t bits = static_cast<uint64_t>(static_cast<uint32_t>(i32())) << 32 | static_cast<uint32_t>(i32());
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  // Small values are common, any value possible.
  double value() {
    const uint8_t kind = u8();
    // 200 of the 256 kinds give an ordinary normalized value, 0 to 0.0 and 199 to exactly 1.0. The
    // other 56 take eight more bytes as a raw double, which may be NaN, infinite or far out of
    // range.
    if (kind < 200) return kind / 199.0;
    return f64();
  }
};

// The processor under test, which is also an assertion point: its callbacks trap when they are
// handed a block, event, program index or parameter value that breaks the rules they check.
class FuzzProcessor : public vplugin::Processor,
                      public vplugin::FactoryProgramProvider,
                      public vplugin::AutomationParameterProcessor {
 public:
  FuzzProcessor() {
    (void)registry_->Add(param::New(1, "Gain").Build(), param::New(2, "Steps").Range(0, 8).Steps(8).Build());
    // Two inputs of different width and one output, so a host bus count of -1 to 3 can fall short
    // of, match or exceed this layout.
    std::vector<bus::Info> audio = {
        bus::newInfo(bus::MediaType::kAudio, bus::Direction::kInput, 2, "Main In", bus::Type::kMain, true),
        bus::newInfo(bus::MediaType::kAudio, bus::Direction::kInput, 1, "Side In", bus::Type::kAux, true),
        bus::newInfo(bus::MediaType::kAudio, bus::Direction::kOutput, 2, "Main Out", bus::Type::kMain, true),
    };
    std::vector<bus::Info> events = {
        bus::newInfo(bus::MediaType::kEvent, bus::Direction::kInput, 16, "MIDI In", bus::Type::kMain, true),
        bus::newInfo(bus::MediaType::kEvent, bus::Direction::kOutput, 16, "MIDI Out", bus::Type::kMain, true),
    };
    buses_ = bus::Configuration(std::move(audio), std::move(events));
  }
  bus::Configuration* GetBuses() override { return &buses_; }
  int32_t GetLatencySamples() override { return 0; }
  param::Registry* GetParameters() override { return registry_.get(); }
  int32_t GetTailSamples() override { return 0; }
  base::Status Initialize(double, int32_t) override { return base::OkStatus(); }
  void ProcessAudio(vplugin::process::Context& ctx) override {
    const int64_t n = ctx.NumSamples();
    // Summing reads each input sample, and storing the sum in the outputs keeps those reads from
    // being unused work.
    float sum = 0;
    for (std::span<float> channel : ctx.Input) {
      // Holds for inputs the host left null as well: whatever span arrives here must be n samples
      // long.
      if (static_cast<int64_t>(channel.size()) != n) __builtin_trap();
      for (float v : channel) sum += v;
    }
    for (std::span<float> channel : ctx.Output) {
      if (static_cast<int64_t>(channel.size()) != n) __builtin_trap();
      for (float& v : channel) v = sum;
    }
    if (ctx.Buses != nullptr) {
      for (const auto& view : ctx.Buses->OutputBuses) {
        for (std::span<float> channel : view.Channels) {
          // Writes through the per-bus view too, which reaches the channels by another path than
          // ctx.Output. The test for empty matters for blocks without samples.
          if (!channel.empty()) channel[0] = 1.0f;
        }
      }
    }
    std::vector<midi::Event> in;
    in.reserve(64);
    ctx.Events().InputQueue().AppendAllEvents(in);
    for (const midi::Event& e : in) {
      // Host offsets are raw 16-bit values, so they must have been brought into 0 to n-1 or
      // dropped before this point. With n at 0 no event may arrive at all.
      if (e.Offset < 0 || e.Offset >= n) __builtin_trap();
      // Echo the note, sometimes out of range on purpose.
      ctx.Events().OutputQueue().Add(midi::NewNoteOn(e.Channel, e.Data1, e.Data2, e.Offset + (e.Data2 & 3) - 1));
    }
  }
  base::Status SetActive(bool) override { return base::OkStatus(); }
  vplugin::FactoryProgramList FactoryPrograms() override {
    // ParameterID 50 is also in the list of queue ids in the main function, so automation can
    // address the program parameter. Keep the two in step.
    return {.ID = 0, .Name = "Fuzz", .ParameterID = 50, .Names = {"one", "two", "three"}, .DefaultIndex = 0};
  }
  void ApplyFactoryProgram(int32_t index) override {
    // The bounds follow the three names in FactoryPrograms and must change with them.
    if (index < 0 || index > 2) __builtin_trap();
  }
  void AutomationParameterChanged(uint32_t id, double value) override {
    // Written as a negated range test because NaN fails both comparisons and is therefore caught;
    // testing for value < 0 or value > 1 would let it pass.
    if (!(value >= 0.0 && value <= 1.0) || registry_->Get(id) == nullptr) __builtin_trap();
  }

 private:
  bus::Configuration buses_;
  // The initializer runs before the constructor body, which is why the constructor can already add
  // parameters.
  std::unique_ptr<param::Registry> registry_ = param::NewRegistry();
};

class FuzzPlugin : public vplugin::Plugin {
 public:
  std::unique_ptr<vplugin::Processor> CreateProcessor() const override { return std::make_unique<FuzzProcessor>(); }
  velmor::framework::plugin::Info GetInfo() const override {
    return {.ID = "velmor.fuzz.process", .Name = "Fuzz Process", .Version = "1.0.0", .Vendor = "Velmor",
            .Category = "Fx"};
  }
};

// Static storage, because Register hands out a pointer to it that does not own it.
const FuzzPlugin kPlugin;

// ---------------------------------------------------------------------------
// Host lists

uint32_t hostRef(void*) noexcept { return 1; }
tresult hostQuery(void*, const TUID, void** obj) noexcept {
  if (obj != nullptr) *obj = nullptr;
  return kNoInterface;
}

// lpVtbl has to stay the first member: the address of a Queue is passed off as an interface
// pointer, and callers look for the table there. The same holds for Changes and Events.
struct Queue {
  const Steinberg_Vst_IParamValueQueueVtbl* lpVtbl;
  uint32_t id;
  // What the host says it has, kept apart from offsets.size(). It can be too high, too low or
  // negative.
  int32_t claimed;
  std::vector<int32_t> offsets;
  std::vector<double> values;
  // Runs parallel to offsets and values; a 0 makes qPoint refuse that index although the point
  // exists.
  std::vector<uint8_t> readable;
};

uint32_t qId(void* self) noexcept { return static_cast<Queue*>(self)->id; }
int32_t qCount(void* self) noexcept { return static_cast<Queue*>(self)->claimed; }
tresult qPoint(void* self, int32_t index, int32_t* offset, double* value) noexcept {
  Queue* q = static_cast<Queue*>(self);
  // The bounds are checked against the real points, not against claimed, so a caller that trusts
  // the count gets a refusal here. On refusal offset and value are left untouched.
  if (index < 0 || static_cast<size_t>(index) >= q->offsets.size() || !q->readable[static_cast<size_t>(index)]) {
    return kResultFalse;
  }
  *offset = q->offsets[static_cast<size_t>(index)];
  *value = q->values[static_cast<size_t>(index)];
  return kResultOk;
}
tresult qAdd(void*, int32_t, double, int32_t*) noexcept { return kResultFalse; }
// hostRef serves as both addRef and release and returns a constant 1, so a release frees nothing
// and the fuzzer keeps ownership of its lists.
const Steinberg_Vst_IParamValueQueueVtbl kQueueVtbl = {hostQuery, hostRef, hostRef, qId, qCount, qPoint, qAdd};

struct Changes {
  const Steinberg_Vst_IParameterChangesVtbl* lpVtbl;
  int32_t claimed;
  std::vector<std::unique_ptr<Queue>> queues;  // null entries are handed out as null
};

int32_t cCount(void* self) noexcept { return static_cast<Changes*>(self)->claimed; }
Steinberg_Vst_IParamValueQueue* cData(void* self, int32_t index) noexcept {
  Changes* c = static_cast<Changes*>(self);
  // Null has two sources, an index beyond the real queues and a stored null entry, and the caller
  // cannot tell them apart.
  if (index < 0 || static_cast<size_t>(index) >= c->queues.size()) return nullptr;
  return reinterpret_cast<Steinberg_Vst_IParamValueQueue*>(c->queues[static_cast<size_t>(index)].get());
}
Steinberg_Vst_IParamValueQueue* cAdd(void*, const uint32_t*, int32_t*) noexcept { return nullptr; }
const Steinberg_Vst_IParameterChangesVtbl kChangesVtbl = {hostQuery, hostRef, hostRef, cCount, cData, cAdd};

// Serves as input list and as output list. Input goes through eCount and eGet, output through
// eAdd, which checks an event without storing it.
struct Events {
  const Steinberg_Vst_IEventListVtbl* lpVtbl;
  int32_t claimed;
  std::vector<Steinberg_Vst_Event> events;
  std::vector<uint8_t> readable;
  size_t added = 0;
};

int32_t eCount(void* self) noexcept { return static_cast<Events*>(self)->claimed; }
tresult eGet(void* self, int32_t index, Steinberg_Vst_Event* e) noexcept {
  Events* l = static_cast<Events*>(self);
  if (index < 0 || static_cast<size_t>(index) >= l->events.size() || !l->readable[static_cast<size_t>(index)]) {
    return kResultFalse;
  }
  *e = l->events[static_cast<size_t>(index)];
  return kResultOk;
}
tresult eAdd(void* self, Steinberg_Vst_Event* e) noexcept {
  Events* l = static_cast<Events*>(self);
  // ProcessAudio sends out note-ons alone and there is one event output bus, so another bus index
  // or another type than note-on or note-off means the event was garbled on the way.
  if (e->busIndex != 0 || (e->type != kNoteOnEvent && e->type != kNoteOffEvent)) __builtin_trap();
  if (e->sampleOffset < 0) __builtin_trap();
  ++l->added;
  return kResultOk;
}
const Steinberg_Vst_IEventListVtbl kEventsVtbl = {hostQuery, hostRef, hostRef, eCount, eGet, eAdd};

// One host bus: exactly numChannels pointers, each to exactly n samples.
struct HostBus {
  std::vector<std::vector<float>> samples;
  std::vector<float*> pointers;
};

const char* Raw(const IID& iid) { return reinterpret_cast<const char*>(iid.data()); }

bool Register() {
  // The deleter does nothing because kPlugin is static; the default one would call delete on an
  // object that was not allocated with new.
  auto plugin = std::shared_ptr<const vplugin::Plugin>(&kPlugin, [](const vplugin::Plugin*) {});
  return vplugin::RegisterClasses({plugin}).has_value();
}

// buildBuses(in, count, n, store, buses): `count` host buses from the input.
void buildBuses(Input& in, int32_t count, int32_t n, std::vector<HostBus>& store,
                std::vector<Steinberg_Vst_AudioBusBuffers>& buses) {
  // A negative count yields no entries here, while the caller still passes the negative number on
  // to process.
  const size_t real = count > 0 ? static_cast<size_t>(count) : 0;
  store.resize(real);
  buses.resize(real);
  for (size_t b = 0; b < real; ++b) {
    const uint8_t shape = in.u8();
    const int32_t channels = static_cast<int32_t>(shape & 7) - 1;  // -1 to 6
    const size_t length = n > 0 ? static_cast<size_t>(n) : 0;
    // A block length of zero or less gives empty channels, so a single sample read or written
    // there is already out of bounds.
    for (int32_t c = 0; c < channels; ++c) store[b].samples.emplace_back(length, 0.5f);
    for (int32_t c = 0; c < channels; ++c) {
      // Bits 3 to 7 of shape null the channels, and channel 5 shares bit 3 with channel 0. Shape
      // 0x0B means two channels, the first null and the second valid.
      store[b].pointers.push_back((shape >> (3 + (c % 5))) & 1 ? nullptr : store[b].samples[static_cast<size_t>(c)].data());
    }
    buses[b] = Steinberg_Vst_AudioBusBuffers{};
    buses[b].numChannels = channels;
    // numChannels keeps its value even when the array is null: shape 0xFF announces six channels
    // and supplies no array.
    buses[b].channelBuffers32 = (shape == 0xFF || store[b].pointers.empty()) ? nullptr : store[b].pointers.data();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so registration happens once per process and not once per input. It has to come before
  // the factory is asked for the class.
  static const bool registered = Register();
  if (!registered || size == 0) return 0;
  Input in{data, size};

  auto* factory = static_cast<Steinberg_IPluginFactory*>(GetPluginFactory());
  if (factory == nullptr) return 0;
  const auto cid = kPlugin.GetInfo().UID();
  void* obj = nullptr;
  if (factory->lpVtbl->createInstance(factory, reinterpret_cast<const char*>(cid.data()),
                                      Raw(Steinberg_Vst_IComponent_iid), &obj) != kResultOk) {
    // The input has had no influence yet, so a refusal here is a defect whatever the bytes are.
    __builtin_trap();
  }
  auto* component = static_cast<Steinberg_Vst_IComponent*>(obj);
  void* audioObj = nullptr;
  // Asks the same instance for its second interface. A successful query adds a reference, which is
  // given back at the end.
  if (component->lpVtbl->queryInterface(component, Raw(Steinberg_Vst_IAudioProcessor_iid), &audioObj) !=
      kResultOk) {
    __builtin_trap();
  }
  auto* audio = static_cast<Steinberg_Vst_IAudioProcessor*>(audioObj);
  component->lpVtbl->initialize(component, nullptr);

  // Set-up: a maximum block from the input (any 16-bit value), or none.
  const uint8_t setupKind = in.u8();
  // Low bits 0 skip the set-up, so the instance is activated and run without one.
  if ((setupKind & 3) != 0) {
    Steinberg_Vst_ProcessSetup setup{};
    setup.processMode = kRealtime;
    setup.symbolicSampleSize = (setupKind & 4) != 0 ? kSample64 : kSample32;
    // Absurd maxima are refused before anything is allocated.
    const int32_t absurd[] = {(1 << 24) + 1, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0};
    // Low bits 3 pick a refused maximum by bits 5 and 6. A setupKind of 0x23 selects entry 1,
    // 0x7FFFFFFF, with 32-bit samples at 48000.
    setup.maxSamplesPerBlock = (setupKind & 3) == 3 ? absurd[(setupKind >> 5) & 3] : in.i16();
    setup.sampleRate = (setupKind & 8) != 0 ? in.f64() : 48000.0;
    audio->lpVtbl->setupProcessing(audio, &setup);
  }
  component->lpVtbl->setActive(component, 1);
  // Results of set-up and activation are ignored on purpose of coverage: the blocks below run even
  // after a refused set-up or with processing off.
  audio->lpVtbl->setProcessing(audio, (setupKind & 16) == 0 ? 1 : 0);

  // The limit keeps one input short. A switch uses up a round just as a block does.
  for (int block = 0; block < 8 && !in.empty(); ++block) {
    const uint8_t flags = in.u8();
    if ((flags & 0xC0) == 0xC0) {
      // A switch between blocks instead of a block.
      const uint8_t which = in.u8();
      // The low two bits choose the call and bit 7 the new state. A which of 0x85 switches on
      // audio bus 0 in direction 1; 0x8D names bus 1 there, which the processor lacks.
      switch (which & 3) {
        case 0: audio->lpVtbl->setProcessing(audio, which >> 7); break;
        case 1: component->lpVtbl->activateBus(component, kAudio, (which >> 2) & 1, (which >> 3) & 1, which >> 7); break;
        case 2: component->lpVtbl->activateBus(component, kEvent, kOutput, 0, which >> 7); break;
        default: component->lpVtbl->setActive(component, which >> 7); break;
      }
      continue;
    }
    Steinberg_Vst_ProcessData pd{};
    pd.processMode = kRealtime;
    // The extra byte is read just when bit 0 is set, and then one value in eight gives 64-bit
    // samples. This is independent of the size announced at set-up, and the buffers remain float
    // arrays.
    pd.symbolicSampleSize = (flags & 1) != 0 && (in.u8() & 7) == 0 ? kSample64 : kSample32;
    // The remainder keeps its sign, so n lies between -2999 and 2999; -32768 becomes -2768.
    const int32_t n = in.i16() % 3000;
    pd.numSamples = n;
    pd.numInputs = static_cast<int32_t>(in.u8() % 5) - 1;
    pd.numOutputs = static_cast<int32_t>(in.u8() % 5) - 1;
    // Declared inside the loop, so each block gets new allocations of its exact size.
    std::vector<HostBus> inStore, outStore;
    std::vector<Steinberg_Vst_AudioBusBuffers> inBuses, outBuses;
    buildBuses(in, pd.numInputs, n, inStore, inBuses);
    buildBuses(in, pd.numOutputs, n, outStore, outBuses);
    pd.inputs = inBuses.empty() ? nullptr : inBuses.data();
    pd.outputs = outBuses.empty() ? nullptr : outBuses.data();

    Steinberg_Vst_ProcessContext context{};
    if ((flags & 2) != 0) {
      context.state = static_cast<uint32_t>(in.i32());
      context.projectTimeSamples = (static_cast<int64_t>(in.i32()) << 32) | static_cast<uint32_t>(in.i32());
      context.continousTimeSamples = in.i32();
      context.projectTimeMusic = in.f64();
      context.tempo = (in.u8() & 1) != 0 ? in.f64() : 120.0;
      context.samplesToNextClock = in.i32();
      pd.processContext = &context;
    }

    Changes changes{&kChangesVtbl, 0, {}};
    if ((flags & 4) != 0) {
      // 1 and 2 are registered by the processor and 50 is its program parameter; the last two
      // belong to nothing it declares. One id may turn up in several queues of a block.
      const uint32_t ids[] = {1, 2, 50, 99, 0xFFFFFFFF};
      const size_t queues = in.u8() % 6;
      for (size_t q = 0; q < queues; ++q) {
        const uint8_t shape = in.u8();
        if ((shape & 0x80) != 0) {
          changes.queues.push_back(nullptr);
          continue;
        }
        auto queue = std::make_unique<Queue>();
        queue->lpVtbl = &kQueueVtbl;
        queue->id = ids[shape % 5];
        const size_t points = (shape >> 3) & 7;
        for (size_t p = 0; p < points; ++p) {
          queue->offsets.push_back(in.i16());
          queue->values.push_back(in.value());
          queue->readable.push_back((in.u8() & 7) != 0);
        }
        // Bit 6 shifts the claimed count by -2 to +1. Shape 0x4B holds one point and claims two,
        // while 0x40 holds none and claims -2.
        queue->claimed = (shape & 0x40) != 0 ? static_cast<int32_t>(points) + (shape & 3) - 2
                                             : static_cast<int32_t>(points);
        changes.queues.push_back(std::move(queue));
      }
      // Flag bit 3 claims two queues too many, for which cData returns null.
      changes.claimed = static_cast<int32_t>(changes.queues.size()) + (flags & 8 ? 2 : 0);
      pd.inputParameterChanges = reinterpret_cast<Steinberg_Vst_IParameterChanges*>(&changes);
    }

    Events events{&kEventsVtbl, 0, {}, {}};
    if ((flags & 16) != 0) {
      const size_t count = in.u8() % 24;
      for (size_t e = 0; e < count; ++e) {
        Steinberg_Vst_Event ev;
        // Clears the whole union, so fields not set below, busIndex among them, are 0 and a run
        // can be repeated exactly.
        std::memset(&ev, 0, sizeof ev);
        const uint8_t kind = in.u8();
        // Kinds below 200 give types 0 to 2; the rest become types 200 to 255. The note fields are
        // filled in whatever the type.
        ev.type = kind < 200 ? static_cast<uint16_t>(kind % 3) : static_cast<uint16_t>(kind);
        ev.sampleOffset = in.i16();
        ev.noteOn.channel = in.i16();
        ev.noteOn.pitch = in.i16();
        // Even kinds give 0 to 1.275, slightly past full velocity, and odd kinds any float, NaN
        // included.
        ev.noteOn.velocity = (kind & 1) != 0 ? in.f32() : static_cast<float>(in.u8()) / 200.0f;
        // Note-off keeps its velocity at another place in the union than note-on, so the value has
        // to be stored again.
        if (ev.type == kNoteOffEvent) ev.noteOff.velocity = ev.noteOn.velocity;
        events.events.push_back(ev);
        events.readable.push_back((kind & 0x30) != 0x30);
      }
      events.claimed = static_cast<int32_t>(events.events.size()) + (flags & 8 ? 3 : 0);
      pd.inputEvents = reinterpret_cast<Steinberg_Vst_IEventList*>(&events);
    }
    Events out{&kEventsVtbl, 0, {}, {}};
    if ((flags & 32) != 0) pd.outputEvents = reinterpret_cast<Steinberg_Vst_IEventList*>(&out);

    const tresult answer = audio->lpVtbl->process(audio, &pd);
    if (answer != kResultOk && answer != kResultFalse) __builtin_trap();
    // Refusing a block is allowed for 64-bit samples alone. A 32-bit block must be answered with
    // kResultOk, however odd its contents.
    if (answer == kResultFalse && pd.symbolicSampleSize == kSample32) __builtin_trap();
  }

  // Terminate needs a live object, so it precedes the releases. Those return the references from
  // queryInterface, createInstance and GetPluginFactory.
  component->lpVtbl->terminate(component);
  audio->lpVtbl->release(audio);
  component->lpVtbl->release(component);
  factory->lpVtbl->release(factory);
  return 0;
}
