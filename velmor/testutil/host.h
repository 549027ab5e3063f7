// File: velmor/testutil/host.h
//
// A VST 3 test host of our own: it loads a module (dlopen of a built bundle,
// or the entry points linked into the test itself), walks the module only
// through the VST 3 tables, and supplies host-side objects with switches for
// misbehaviour: an IBStream, an IComponentHandler (with or without
// IComponentHandler2) and an IHostApplication context. Every host object
// counts the references taken on it, so tests can prove that the module
// gives back everything it took.
//
// Host objects are owned by the test (on the stack or in a unique_ptr); their
// release never frees them. They are not thread-safe except for their
// reference counts.
#ifndef VELMOR_TESTUTIL_HOST_H_
#define VELMOR_TESTUTIL_HOST_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "velmor/pkg/vst3/vst3.h"

namespace velmor::testutil {

namespace vst3 = velmor::vst3;

// Module: the three entry points of a VST 3 module.
class Module {
 public:
  using EntryFn = bool (*)(void*);
  using ExitFn = bool (*)();
  using FactoryFn = void* (*)();

  // Open(path): dlopen of a module's shared object; null with `error` set
  // when it cannot be loaded or lacks an entry point.
  static std::unique_ptr<Module> Open(const std::string& path, std::string* error);
  // InProcess(): the entry points linked into this executable.
  static std::unique_ptr<Module> InProcess();

  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool Entry() const { return entry_(handle_); }
  bool Exit() const { return exit_(); }
  // Factory(): GetPluginFactory(), one counted reference (or null).
  vst3::Steinberg_IPluginFactory* Factory() const { return static_cast<vst3::Steinberg_IPluginFactory*>(factory_()); }

 private:
  Module(void* handle, EntryFn entry, ExitFn exit, FactoryFn factory)
      : handle_(handle), entry_(entry), exit_(exit), factory_(factory) {}

  void* handle_;  // dlopen handle, or null in process
  EntryFn entry_;
  ExitFn exit_;
  FactoryFn factory_;
};

// Ref counts of a host object as seen from the test.
struct RefCounts {
  std::atomic<int32_t> addRefs{0};
  std::atomic<int32_t> releases{0};
  int32_t held() const { return addRefs.load() - releases.load(); }
};

// HostStream: an IBStream over an in-memory byte vector, with switches.
class HostStream {
 public:
  HostStream();
  explicit HostStream(std::vector<uint8_t> bytes);

  vst3::Steinberg_IBStream* get() { return reinterpret_cast<vst3::Steinberg_IBStream*>(&iface_); }

  std::vector<uint8_t> bytes;  // the content
  int64_t pos = 0;             // the position

  // A synthetic stream of this many zero bytes instead of `bytes` (for huge
  // lengths); -1 uses `bytes`.
  int64_t syntheticSize = -1;
  // Reads give nothing from this position on (the length stays); -1: none.
  int64_t endOfData = -1;
  bool canTell = true;             // tell answers kNotImplemented when false
  bool canSeek = true;             // seek answers kNotImplemented when false
  vst3::tresult readResult = 0;    // a nonzero result fails every read
  vst3::tresult writeResult = 0;   // a nonzero result fails every write
  int32_t maxRead = 0x7FFFFFFF;    // bytes handed out per read at most
  int32_t reportExtra = 0;         // added to every reported read count
  bool negativeRead = false;       // reports -1 bytes read
  int32_t writeShortBy = 0;        // reports this many bytes fewer written

  std::vector<int32_t> readRequests;  // the count of every read call
  std::vector<int32_t> readCounts;    // the count every read reported
  int32_t writeCalls = 0;
  RefCounts refs;

 private:
  struct Iface {
    const vst3::Steinberg_IBStreamVtbl* lpVtbl;
    HostStream* owner;
  } iface_;

  static HostStream* of(void* self) { return static_cast<Iface*>(self)->owner; }
  static vst3::tresult QueryInterface(void* self, const vst3::TUID iid, void** obj) noexcept;
  static uint32_t AddRef(void* self) noexcept;
  static uint32_t Release(void* self) noexcept;
  static vst3::tresult Read(void* self, void* buffer, int32_t n, int32_t* got) noexcept;
  static vst3::tresult Write(void* self, void* buffer, int32_t n, int32_t* wrote) noexcept;
  static vst3::tresult Seek(void* self, int64_t pos, int32_t mode, int64_t* result) noexcept;
  static vst3::tresult Tell(void* self, int64_t* pos) noexcept;
  static const vst3::Steinberg_IBStreamVtbl kVtbl;

  int64_t size() const { return syntheticSize >= 0 ? syntheticSize : static_cast<int64_t>(bytes.size()); }
};

// HostComponentHandler: an IComponentHandler, optionally with
// IComponentHandler2 (one object, one reference count).
class HostComponentHandler {
 public:
  explicit HostComponentHandler(bool offerHandler2 = true);

  vst3::Steinberg_Vst_IComponentHandler* get() {
    return reinterpret_cast<vst3::Steinberg_Vst_IComponentHandler*>(&handler_);
  }

  bool offerHandler2;
  vst3::tresult dirtyAnswer = 0;      // answer of setDirty
  std::vector<int32_t> restarts;      // flags of every restartComponent
  int32_t dirtyCalls = 0;
  RefCounts refs;                     // over both interfaces

 private:
  struct Iface1 {
    const vst3::Steinberg_Vst_IComponentHandlerVtbl* lpVtbl;
    HostComponentHandler* owner;
  } handler_;
  struct Iface2 {
    const vst3::Steinberg_Vst_IComponentHandler2Vtbl* lpVtbl;
    HostComponentHandler* owner;
  } handler2_;

  template <class I>
  static HostComponentHandler* of(void* self) {
    return static_cast<I*>(self)->owner;
  }
  static vst3::tresult Query(HostComponentHandler* h, const vst3::TUID iid, void** obj);
  static const vst3::Steinberg_Vst_IComponentHandlerVtbl kVtbl1;
  static const vst3::Steinberg_Vst_IComponentHandler2Vtbl kVtbl2;
};

// HostContext: the IHostApplication handed to initialize.
class HostContext {
 public:
  HostContext();
  vst3::Steinberg_FUnknown* get() { return reinterpret_cast<vst3::Steinberg_FUnknown*>(&iface_); }
  RefCounts refs;

 private:
  struct Iface {
    const vst3::Steinberg_Vst_IHostApplicationVtbl* lpVtbl;
    HostContext* owner;
  } iface_;
  static const vst3::Steinberg_Vst_IHostApplicationVtbl kVtbl;
};

// HostEventList: an IEventList. Reads come from `events` (getEvent of an
// index in `failing` answers kResultFalse without copying); addEvent appends
// to `added` (reserve it to keep a process call free of allocations).
class HostEventList {
 public:
  HostEventList();

  vst3::Steinberg_Vst_IEventList* get() { return reinterpret_cast<vst3::Steinberg_Vst_IEventList*>(&iface_); }

  std::vector<vst3::Steinberg_Vst_Event> events;
  std::vector<int32_t> failing;    // indices whose getEvent fails
  std::optional<int32_t> claimedCount;  // getEventCount's answer; none: events.size()
  std::vector<vst3::Steinberg_Vst_Event> added;
  vst3::tresult addAnswer = 0;
  int32_t getEventCalls = 0;
  int32_t addEventCalls = 0;
  RefCounts refs;

 private:
  struct Iface {
    const vst3::Steinberg_Vst_IEventListVtbl* lpVtbl;
    HostEventList* owner;
  } iface_;
  static const vst3::Steinberg_Vst_IEventListVtbl kVtbl;
};

// NoteOn(offset, channel, pitch, velocity), NoteOff(...): host note events.
vst3::Steinberg_Vst_Event NoteOn(int32_t offset, int16_t channel, int16_t pitch, float velocity);
vst3::Steinberg_Vst_Event NoteOff(int32_t offset, int16_t channel, int16_t pitch, float velocity);

// HostParameterChanges: an IParameterChanges of IParamValueQueues. Points
// are handed out in the order given (unsorted offsets included); a point
// index in a queue's `failing` answers kResultFalse after scribbling over
// the out values, so a reader that ignores the answer is caught.
class HostParameterChanges {
 public:
  class Queue {
   public:
    explicit Queue(uint32_t id);
    vst3::Steinberg_Vst_IParamValueQueue* get() {
      return reinterpret_cast<vst3::Steinberg_Vst_IParamValueQueue*>(&iface_);
    }
    uint32_t id;
    std::vector<std::pair<int32_t, double>> points;  // (sample offset, value)
    std::vector<int32_t> failing;
    std::optional<int32_t> claimedCount;  // getPointCount's answer; none: points.size()
    bool cycle = false;      // an index beyond `points` reads them again from the start
    int64_t getPointCalls = 0;

   private:
    struct Iface {
      const vst3::Steinberg_Vst_IParamValueQueueVtbl* lpVtbl;
      Queue* owner;
    } iface_;
    static const vst3::Steinberg_Vst_IParamValueQueueVtbl kVtbl;
  };

  HostParameterChanges();

  vst3::Steinberg_Vst_IParameterChanges* get() {
    return reinterpret_cast<vst3::Steinberg_Vst_IParameterChanges*>(&iface_);
  }

  // Add(id, points): a new queue, handed out after the earlier ones.
  Queue& Add(uint32_t id, std::vector<std::pair<int32_t, double>> points);

  std::vector<std::unique_ptr<Queue>> queues;
  std::vector<int32_t> nullQueues;  // indices whose getParameterData gives null
  std::optional<int32_t> claimedCount;  // getParameterCount's answer; none: queues.size()
  int64_t getParameterDataCalls = 0;
  RefCounts refs;

  // GetPointCalls(): getPoint calls over all queues.
  int64_t GetPointCalls() const;

 private:
  struct Iface {
    const vst3::Steinberg_Vst_IParameterChangesVtbl* lpVtbl;
    HostParameterChanges* owner;
  } iface_;
  static const vst3::Steinberg_Vst_IParameterChangesVtbl kVtbl;
};

// HostRunLoop: an IRunLoop whose timers run when the test calls Fire.
class HostRunLoop {
 public:
  HostRunLoop();

  vst3::Steinberg_Linux_IRunLoop* get() { return reinterpret_cast<vst3::Steinberg_Linux_IRunLoop*>(&iface_); }

  // Fire(): onTimer of every registered handler (those registered when the
  // round starts and still registered when their turn comes).
  void Fire();

  struct Timer {
    vst3::Steinberg_Linux_ITimerHandler* handler;
    uint64_t milliseconds;
  };
  std::vector<Timer> timers;                  // registered now
  std::vector<uint64_t> registered;           // every interval registered
  int32_t unregistered = 0;                   // unregisterTimer calls
  int32_t unknownUnregisters = 0;             // ...for a handler not registered
  vst3::tresult registerAnswer = 0;
  RefCounts refs;
  RefCounts handlerRefs;  // references the loop took on handlers (always balanced)

 private:
  struct Iface {
    const vst3::Steinberg_Linux_IRunLoopVtbl* lpVtbl;
    HostRunLoop* owner;
  } iface_;
  static const vst3::Steinberg_Linux_IRunLoopVtbl kVtbl;
};

// HostPlugFrame: an IPlugFrame that offers `loop` (when set) as its IRunLoop.
// resizeView records the request, runs `onResize` (a host that confirms
// calls the view's onSize there) and answers `resizeAnswer`.
class HostPlugFrame {
 public:
  explicit HostPlugFrame(HostRunLoop* loop = nullptr);

  vst3::Steinberg_IPlugFrame* get() { return reinterpret_cast<vst3::Steinberg_IPlugFrame*>(&iface_); }

  HostRunLoop* loop;
  vst3::tresult resizeAnswer = 0;
  std::function<void(vst3::Steinberg_IPlugView*, vst3::Steinberg_ViewRect)> onResize;
  std::vector<vst3::Steinberg_ViewRect> resizes;
  RefCounts refs;

 private:
  struct Iface {
    const vst3::Steinberg_IPlugFrameVtbl* lpVtbl;
    HostPlugFrame* owner;
  } iface_;
  static const vst3::Steinberg_IPlugFrameVtbl kVtbl;
};

// The identifiers a walk asks every instance for.
struct NamedIID {
  const char* name;
  vst3::IID iid;
};
const std::vector<NamedIID>& AllInterfaceIDs();

// IIDArg(iid): an identifier as the tables take it.
inline const char* IIDArg(const vst3::IID& iid) { return reinterpret_cast<const char*>(iid.data()); }

// Query<T>(object, iid): queryInterface through the object's FUnknown
// table; null when refused.
template <class T>
T* Query(void* object, const vst3::IID& iid) {
  void* out = nullptr;
  auto* unknown = static_cast<vst3::Steinberg_FUnknown*>(object);
  if (unknown->lpVtbl->queryInterface(object, IIDArg(iid), &out) != vst3::kResultOk) return nullptr;
  return static_cast<T*>(out);
}

// Release(object), AddRef(object): through the object's FUnknown table; the
// new count.
uint32_t Release(void* object);
uint32_t AddRef(void* object);

// FromUTF16(s): a String128 as UTF-8 (ASCII-safe, for messages).
std::string FromUTF16(const vst3::char16* s, size_t n = 128);

// What one walk over an instance saw.
struct InstanceReport {
  std::vector<std::string> answered;  // interface names answered with 0
  std::vector<std::string> refused;   // answered with -1 and a null pointer
  bool nullOnRefusal = true;          // every refusal left the out pointer null
  vst3::tresult initialize = -100;
  std::vector<std::string> buses;     // "in|out audio|event name channels flags"
  std::vector<std::string> parameters;  // "id title flags steps"
  int32_t programLists = 0;
  std::string programListName;
  std::vector<std::string> programNames;
  std::string unitName;
  std::vector<uint8_t> state;         // getState through a host stream
  vst3::tresult setState = -100;      // setState of those bytes
  vst3::tresult controllerSetState = -100;  // setComponentState of them
  vst3::tresult terminate = -100;
  uint32_t finalCount = 99;           // the count answered by the last release
};

// What one walk over a module saw.
struct ModuleReport {
  bool entry = false;
  bool exit = false;
  std::string vendor, url, email;
  int32_t flags = 0;
  struct Class {
    std::array<uint8_t, 16> cid;
    std::string category;
    std::string name;
    int32_t cardinality = 0;
  };
  std::vector<Class> classes;
  std::vector<InstanceReport> instances;  // one per class, in order
  uint32_t factoryFinalCount = 99;        // the count of the factory's last release
  int32_t contextHeld = 0;                // references the module kept on the host context
  int32_t streamsHeld = 0;                // references the module kept on host streams
};

// SetupProcessing(audio, rate, maxBlock, sampleSize): setupProcessing of a
// real-time set-up; the answer.
vst3::tresult SetupProcessing(vst3::Steinberg_Vst_IAudioProcessor* audio, double sampleRate, int32_t maxBlock,
                              int32_t sampleSize);

// HostInstance: an instance of a module's class as a host holds it: made
// through the factory from the class's record, reached only through its
// tables and initialised with its own host context. The destructor
// terminates it and releases everything it holds.
class HostInstance {
 public:
  HostInstance(vst3::Steinberg_IPluginFactory* factory, int32_t classIndex);
  ~HostInstance();
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  // ok(): made, with all three interfaces, and initialised.
  bool ok() const { return component != nullptr && audio != nullptr && controller != nullptr && initialized == 0; }
  // SetupProcessing(rate, maxBlock, sampleSize): setupProcessing's answer.
  vst3::tresult SetupProcessing(double sampleRate, int32_t maxBlock, int32_t sampleSize = vst3::kSample32) {
    return testutil::SetupProcessing(audio, sampleRate, maxBlock, sampleSize);
  }
  // Start(rate, maxBlock): set-up, setActive(1) and setProcessing(1); true
  // when all answered 0.
  bool Start(double sampleRate, int32_t maxBlock);
  // SetActive(state), SetProcessing(state), Process(data): the answers.
  vst3::tresult SetActive(bool state) { return component->lpVtbl->setActive(component, state ? 1 : 0); }
  vst3::tresult SetProcessing(bool state) { return audio->lpVtbl->setProcessing(audio, state ? 1 : 0); }
  vst3::tresult Process(vst3::Steinberg_Vst_ProcessData& data) { return audio->lpVtbl->process(audio, &data); }

  HostContext context;
  vst3::Steinberg_Vst_IComponent* component = nullptr;
  vst3::Steinberg_Vst_IAudioProcessor* audio = nullptr;
  vst3::Steinberg_Vst_IEditController* controller = nullptr;
  vst3::tresult initialized = -100;
};

// Walk(module): ModuleEntry, the factory record, every class, and for each
// class one instance driven through its tables: every interface identifier,
// initialize, buses, parameters, program list and unit, state saved to and
// restored from a HostStream, terminate, release. Then the factory's
// release and ModuleExit.
ModuleReport Walk(const Module& module);

}  // namespace velmor::testutil

#endif  // VELMOR_TESTUTIL_HOST_H_
