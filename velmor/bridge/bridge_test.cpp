// The module as a host sees it, in process: a test product registered here,
// driven only through the VST 3 tables of the factory and its instances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/fault.h"
#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/component.h"
#include "velmor/pkg/plugin/entries.h"
#include "velmor/pkg/plugin/plugin.h"
#include "velmor/pkg/plugin/table.h"
#include "velmor/pkg/vst3/vst3.h"
#include "velmor/testutil/capture.h"
#include "velmor/testutil/host.h"
#include "velmor/testutil/product.h"

namespace velmor::bridge {
namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)
using testutil::HostComponentHandler;
using testutil::HostContext;
using testutil::HostStream;
using testutil::IIDArg;
using testutil::RichProcessor;
using testutil::StateProcessor;
using testutil::TestPlugin;
using testutil::TestProcessor;
namespace vplugin = velmor::plugin;
namespace vbus = velmor::framework::bus;

// The buses of the rich test class: quadraphonic in, stereo out, a MIDI
// input.
vbus::Configuration RichBuses() {
  // The position in each list is the bus index a host uses, counted separately per media type and
  // direction, so both audio buses are index 0. Tests rely on this: audio output index 1 and audio
  // input index 3 must be refused.
  std::vector<vbus::Info> audio = {
      vbus::newInfo(vbus::MediaType::kAudio, vbus::Direction::kInput, 4, "Quad In", vbus::Type::kMain, true),
      vbus::newInfo(vbus::MediaType::kAudio, vbus::Direction::kOutput, 2, "Stereo Out", vbus::Type::kMain, true),
  };
  std::vector<vbus::Info> events = {
      vbus::newInfo(vbus::MediaType::kEvent, vbus::Direction::kInput, 16, "MIDI In", vbus::Type::kMain, true),
  };
  return vbus::Configuration(std::move(audio), std::move(events));
}

// The test product; `setup` adjusts each new rich processor.
struct Product {
  // The two lambdas that capture this read plainSetup and richSetup when a processor is made, not
  // when the class is registered. A test can therefore set them after building the Product, but
  // the Product has to stay in place while instances are being created from it.
  Product() {
    plain = std::make_shared<TestPlugin>("velmor.test.plain", "Test Plain", [this] {
      auto p = std::make_unique<TestProcessor>();
      if (plainSetup) plainSetup(*p);
      return p;
    });
    rich = std::make_shared<TestPlugin>("velmor.test.rich", "Test Rich", [this] {
      auto p = std::make_unique<RichProcessor>(RichBuses());
      testutil::AddParameter(*p->registry, 1, "Gain");
      p->latency = 768;
      // The mapping gives the bridge four kinds of answer to sort out. Controllers 7 and 129 lead
      // to the registered Gain, 1 to the explicit no-parameter value, 2 to an identifier the
      // registry lacks, and the rest to nothing. A host sees kResultOk for the first kind and
      // kResultFalse for the other three.
      p->mapping = [](int32_t, int16_t, int16_t controller) -> std::optional<uint32_t> {
        if (controller == 7 || controller == 129) return 1;
        if (controller == 1) return kNoParamId;
        if (controller == 2) return 555;  // not registered
        return std::nullopt;
      };
      // The setup runs last, so it can replace the defaults above, add parameters or spoil the
      // program list before the bridge sees the processor.
      if (richSetup) richSetup(*p);
      return p;
    });
    state = std::make_shared<TestPlugin>("velmor.test.state", "Test State", [] {
      auto p = std::make_unique<StateProcessor>();
      testutil::AddParameter(*p->registry, 3, "Depth");
      return p;
    });
    // This order is also the class index in the factory: plain 0, rich 1, state 2. The walk and
    // the getClassInfo checks index by it.
    EXPECT_TRUE(vplugin::RegisterClasses({plain, rich, state}));
  }

  std::shared_ptr<TestPlugin> plain, rich, state;
  // A change to either function affects processors made afterwards; instances that already exist
  // keep what they were given.
  std::function<void(TestProcessor&)> plainSetup;
  std::function<void(RichProcessor&)> richSetup;
};

// Factory: the module's factory through GetPluginFactory, released at the
// end.
struct Factory {
  // Members are initialised in the order of their declaration, not of this list, so module has to
  // stay declared before f, whose value comes from it.
  Factory() : module(testutil::Module::InProcess()), f(module->Factory()) {}
  ~Factory() {
    // The destructor body runs before the members go, so the factory is released while its module
    // is still held.
    if (f != nullptr) f->lpVtbl->release(f);
  }
  const Steinberg_IPluginFactoryVtbl& t() const { return *f->lpVtbl; }
  std::unique_ptr<testutil::Module> module;
  Steinberg_IPluginFactory* f;
};

// Instance: one instance with its interfaces, all released at the end.
struct Instance {
  // Creates the object as an IComponent and then queries that pointer for the other interfaces. An
  // interface that is granted adds a reference, so a rich instance starts with five. The plain and
  // state classes refuse IUnitInfo and IMidiMapping, so ut() and m must not be used with them.
  Instance(Factory& factory, const TestPlugin& plugin) {
    const auto cid = plugin.info.UID();
    void* obj = nullptr;
    created = factory.t().createInstance(factory.f, reinterpret_cast<const char*>(cid.data()),
                                         IIDArg(Steinberg_Vst_IComponent_iid), &obj);
    c = static_cast<Steinberg_Vst_IComponent*>(obj);
    // After a refused creation the interface pointers stay null and id stays 0, which Release and
    // the destructor cope with. Tests read created or c to tell.
    if (c == nullptr) return;
    a = testutil::Query<Steinberg_Vst_IAudioProcessor>(c, Steinberg_Vst_IAudioProcessor_iid);
    e = testutil::Query<Steinberg_Vst_IEditController>(c, Steinberg_Vst_IEditController_iid);
    u = testutil::Query<Steinberg_Vst_IUnitInfo>(c, Steinberg_Vst_IUnitInfo_iid);
    m = testutil::Query<Steinberg_Vst_IMidiMapping>(c, Steinberg_Vst_IMidiMapping_iid);
    // The host's pointer is the bridge's own record, which carries the identifier that
    // lookupComponent and the Vm functions take. The copy outlives Release, so a test can check
    // that a released identifier finds nothing.
    id = reinterpret_cast<vplugin::cbridge::Component*>(c)->vmComponent;
  }
  ~Instance() { Release(); }
  // The component reference goes last, so finalCount is the count after the instance's own
  // references are gone, and 0 means nobody else holds one. The pointers are cleared on the way,
  // which makes a second call, such as the destructor's after an explicit Release, do nothing and
  // keep finalCount.
  void Release() {
    for (void* i : {static_cast<void*>(m), static_cast<void*>(u), static_cast<void*>(e), static_cast<void*>(a)}) {
      if (i != nullptr) testutil::Release(i);
    }
    m = nullptr, u = nullptr, e = nullptr, a = nullptr;
    if (c != nullptr) finalCount = testutil::Release(c);
    c = nullptr;
  }
  const Steinberg_Vst_IComponentVtbl& ct() const { return *c->lpVtbl; }
  const Steinberg_Vst_IAudioProcessorVtbl& at() const { return *a->lpVtbl; }
  const Steinberg_Vst_IEditControllerVtbl& et() const { return *e->lpVtbl; }
  const Steinberg_Vst_IUnitInfoVtbl& ut() const { return *u->lpVtbl; }

  // A starting value that differs from the results the tests expect, so a createInstance that was
  // never reached cannot pass for an answer. The 99 in finalCount does the same for a release.
  tresult created = -100;
  Steinberg_Vst_IComponent* c = nullptr;
  Steinberg_Vst_IAudioProcessor* a = nullptr;
  Steinberg_Vst_IEditController* e = nullptr;
  Steinberg_Vst_IUnitInfo* u = nullptr;
  Steinberg_Vst_IMidiMapping* m = nullptr;
  uintptr_t id = 0;
  uint32_t finalCount = 99;
};

// Works on its own copy, so interface lists can be compared whatever order the walk asked in.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// ---------------------------------------------------------------------------
// The host walk

TEST(BridgeWalkTest, EveryClassThroughTheTables) {
  // The product has to be registered before the walk starts, since the walk sees whatever classes
  // the factory lists at that time.
  Product product;
  const testutil::ModuleReport r = testutil::Walk(*testutil::Module::InProcess());
  EXPECT_TRUE(r.entry);
  EXPECT_TRUE(r.exit);
  EXPECT_EQ(r.vendor, "Velmor");
  EXPECT_EQ(r.flags, 16);
  // Asserted, not just expected, because the loop below indexes the list up to 2. The instance
  // count is guarded the same way further down.
  ASSERT_EQ(r.classes.size(), 3u);
  const std::shared_ptr<TestPlugin> plugins[] = {product.plain, product.rich, product.state};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.classes[i].cid, plugins[i]->info.UID());
    EXPECT_EQ(r.classes[i].name, plugins[i]->info.Name);
    EXPECT_EQ(r.classes[i].category, "Audio Module Class");
    EXPECT_EQ(r.classes[i].cardinality, 0x7FFFFFFF);
  }
  ASSERT_EQ(r.instances.size(), 3u);
  const std::vector<std::string> base = {"FUnknown", "IPluginBase", "IComponent", "IAudioProcessor",
                                         "IEditController"};
  // The rich class must answer two interfaces more than the others. A plain class that answered
  // them would promise a host program lists or controller mappings it does not have.
  std::vector<std::string> rich = base;
  rich.push_back("IMidiMapping");
  rich.push_back("IUnitInfo");
  EXPECT_EQ(Sorted(r.instances[0].answered), Sorted(base));
  EXPECT_EQ(Sorted(r.instances[1].answered), Sorted(rich));
  EXPECT_EQ(Sorted(r.instances[2].answered), Sorted(base));
  for (const testutil::InstanceReport& inst : r.instances) {
    EXPECT_TRUE(inst.nullOnRefusal);
    // The answered and refused lists together must be as long as the list of known interface
    // identifiers, so an interface the walk lost track of shows up here.
    EXPECT_EQ(inst.answered.size() + inst.refused.size(), testutil::AllInterfaceIDs().size());
    EXPECT_EQ(inst.initialize, kResultOk);
    EXPECT_FALSE(inst.state.empty());
    EXPECT_EQ(inst.setState, kResultOk);
    EXPECT_EQ(inst.controllerSetState, kResultOk);
    EXPECT_EQ(inst.terminate, kResultOk);
    EXPECT_EQ(inst.finalCount, 0u);
  }
  // In these strings the number after the name is the channel count: 2 for the stereo buses, 4 for
  // the quad input and 16 for the MIDI input.
  EXPECT_EQ(r.instances[0].buses, (std::vector<std::string>{"in audio Stereo In 2 1", "out audio Stereo Out 2 1"}));
  EXPECT_EQ(r.instances[1].buses, (std::vector<std::string>{"in audio Quad In 4 1", "out audio Stereo Out 2 1",
                                                            "in event MIDI In 16 1"}));
  // The rich class: its own parameter and the program list parameter.
  EXPECT_EQ(r.instances[1].parameters, (std::vector<std::string>{"1 Gain 1 0", "100 Program 32777 2"}));
  EXPECT_EQ(r.instances[1].programLists, 1);
  EXPECT_EQ(r.instances[1].programListName, "Test Programs");
  EXPECT_EQ(r.instances[1].programNames, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(r.instances[1].unitName, "Test Programs");
  // The state class stores its custom block after the values.
  const std::string state(r.instances[2].state.begin(), r.instances[2].state.end());
  EXPECT_EQ(state.substr(0, 6), "VELMOR");
  // The six letters of "custom" are the very last bytes, so nothing may be written after the
  // custom block.
  EXPECT_EQ(state.substr(state.size() - 6), "custom");
  // The walk gives back what it took: the last factory release returns 0, and neither the host
  // context nor the streams are still referenced by the module.
  EXPECT_EQ(r.factoryFinalCount, 0u);
  EXPECT_EQ(r.contextHeld, 0);
  EXPECT_EQ(r.streamsHeld, 0);
}

// ---------------------------------------------------------------------------
// Factory

TEST(BridgeFactoryTest, OneObjectWhileItLives) {
  auto module = testutil::Module::InProcess();
  Steinberg_IPluginFactory* a = module->Factory();
  Steinberg_IPluginFactory* b = module->Factory();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Both calls gave the same object with one reference per call, so the count falls from 2 to 1 to
  // 0 and the second release frees it.
  EXPECT_EQ(a->lpVtbl->release(a), 1u);
  EXPECT_EQ(b->lpVtbl->release(b), 0u);
  // The address of the new factory proves nothing, since an allocator may reuse the old one. The
  // count is checked instead: addRef returning 2 shows that it began at 1.
  Steinberg_IPluginFactory* c = module->Factory();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->lpVtbl->addRef(c), 2u);  // a fresh object with count 1
  EXPECT_EQ(c->lpVtbl->release(c), 1u);
  EXPECT_EQ(c->lpVtbl->release(c), 0u);
}

TEST(BridgeFactoryTest, QueryInterface) {
  Factory f;
  struct Case {
    const char* what;
    IID iid;
    tresult want;
  };
  const Case cases[] = {
      {"FUnknown", Steinberg_FUnknown_iid, kResultOk},
      {"IPluginFactory", Steinberg_IPluginFactory_iid, kResultOk},
      {"IPluginFactory2", Steinberg_IPluginFactory2_iid, kNoInterface},
      {"IPluginFactory3", Steinberg_IPluginFactory3_iid, kNoInterface},
      {"IComponent", Steinberg_Vst_IComponent_iid, kNoInterface},
  };
  for (const Case& c : cases) {
    // The out pointer starts as a valid non-null address, so a refusal that forgets to clear it is
    // caught. The same trick is used in the createInstance tests.
    void* out = &f;
    EXPECT_EQ(f.t().queryInterface(f.f, IIDArg(c.iid), &out), c.want) << c.what;
    if (c.want == kResultOk) {
      EXPECT_EQ(out, f.f);
      // A granted query added a reference. Giving it back here leaves the release in ~Factory as
      // the last one.
      f.t().release(f.f);
    } else {
      EXPECT_EQ(out, nullptr) << c.what;
    }
  }
  void* out = &f;
  // A null identifier still clears the out pointer. A null out pointer has nothing to clear and is
  // just answered with the same error.
  EXPECT_EQ(f.t().queryInterface(f.f, nullptr, &out), kInvalidArgument);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(f.t().queryInterface(f.f, IIDArg(Steinberg_FUnknown_iid), nullptr), kInvalidArgument);
}

TEST(BridgeFactoryTest, RecordsAndTheirCutRule) {
  Product product;
  Factory f;
  EXPECT_EQ(f.t().getFactoryInfo(f.f, nullptr), kInvalidArgument);
  // The factory info is shared by the whole process, so it is saved here and put back after the
  // loop; the walk, for one, expects the vendor "Velmor".
  const vplugin::FactoryInfo saved = vplugin::GetFactoryInfo();
  struct Case {
    std::string vendor;
    size_t kept;
  };
  // The vendor field has 64 bytes, the last kept for the zero. 64 letters are therefore cut to 63.
  // In the third case, 62 letters and a two-byte UTF-8 character make 64 bytes; a cut at 63 would
  // split the character, so it is dropped whole and 62 bytes remain.
  const Case cases[] = {
      {std::string(63, 'v'), 63},
      {std::string(64, 'v'), 63},
      {std::string(62, 'v') + "\xC3\xA9", 62},
  };
  for (const Case& c : cases) {
    vplugin::SetFactoryInfo({.Vendor = c.vendor, .URL = "u", .Email = ""});
    Steinberg_PFactoryInfo info;
    // The record is filled with a non-zero byte first, so the zeros checked below, up to the last
    // byte of email, must have been written by the call.
    std::memset(&info, 0x7F, sizeof info);
    ASSERT_EQ(f.t().getFactoryInfo(f.f, &info), kResultOk);
    EXPECT_EQ(std::string(info.vendor), c.vendor.substr(0, c.kept));
    EXPECT_EQ(info.vendor[63], 0);
    EXPECT_EQ(std::string(info.url), "u");
    EXPECT_EQ(info.email[0], 0);
    EXPECT_EQ(info.email[127], 0);
    EXPECT_EQ(info.flags, 16);
  }
  vplugin::SetFactoryInfo(saved);

  EXPECT_EQ(f.t().countClasses(f.f), 3);
  EXPECT_EQ(f.t().getClassInfo(f.f, 0, nullptr), kInvalidArgument);
  // With three classes, 3 is the first index past the end; the two extremes catch index arithmetic
  // that overflows. A refused call still has to overwrite the whole record with zeros, so a host
  // that ignores the result reads no leftovers.
  for (int32_t bad : {-1, 3, INT32_MAX, INT32_MIN}) {
    Steinberg_PClassInfo info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(f.t().getClassInfo(f.f, bad, &info), kResultFalse) << bad;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    // An assertion stops at the first wrong byte; an expectation would report one failure per
    // byte.
    for (size_t i = 0; i < sizeof info; ++i) ASSERT_EQ(bytes[i], 0) << bad;
  }
  Steinberg_PClassInfo info{};
  ASSERT_EQ(f.t().getClassInfo(f.f, 1, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, product.rich->info.UID().data(), 16), 0);
  EXPECT_STREQ(info.category, "Audio Module Class");
  // "Audio Module Class" is 18 characters in a 32-byte field, so the remaining 14 bytes must be
  // zero, not just the terminator.
  EXPECT_EQ(std::memcmp(info.category + 18, std::string(14, '\0').data(), 14), 0);
  EXPECT_STREQ(info.name, "Test Rich");
}

TEST(BridgeFactoryConcurrentTest, CreationAndLastReleaseRace) {
  // Threads take and drop references so that the count often reaches 0
  // while another thread asks for the factory: no caller ever gets an
  // object being freed (AddressSanitizer and ThreadSanitizer watch).
  auto module = testutil::Module::InProcess();
  // No reference is held outside the threads, which is what lets the count reach 0 again and again
  // during the 4 times 2000 rounds. A Factory object in this test would keep the count above 0 and
  // hide the race.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        Steinberg_IPluginFactory* f = module->Factory();
        ASSERT_NE(f, nullptr);
        // Uses the object between taking and dropping it, so a pointer to freed memory would be
        // touched and reported by the sanitizers.
        EXPECT_GE(f->lpVtbl->countClasses(f), 0);
        f->lpVtbl->release(f);
      }
    });
  }
  // The threads use module by reference and must finish before it is destroyed.
  for (auto& t : threads) t.join();
}

// ---------------------------------------------------------------------------
// Instance creation and release

TEST(BridgeInstanceTest, CreateInstanceArguments) {
  Product product;
  Factory f;
  const auto cid = product.plain->info.UID();
  const char* rawCid = reinterpret_cast<const char*>(cid.data());
  void* out = &f;
  EXPECT_EQ(f.t().createInstance(f.f, rawCid, IIDArg(Steinberg_Vst_IComponent_iid), nullptr), kInvalidArgument);
  EXPECT_EQ(f.t().createInstance(f.f, nullptr, IIDArg(Steinberg_Vst_IComponent_iid), &out), kInvalidArgument);
  EXPECT_EQ(out, nullptr);
  // Set again before each call, because the call before has cleared it and a null left over from
  // there would prove nothing.
  out = &f;
  EXPECT_EQ(f.t().createInstance(f.f, rawCid, nullptr, &out), kInvalidArgument);
  EXPECT_EQ(out, nullptr);
  // The remaining 13 bytes are zero, which gives a well-formed identifier that no registered class
  // has.
  const uint8_t unknown[16] = {1, 2, 3};
  out = &f;
  EXPECT_EQ(f.t().createInstance(f.f, reinterpret_cast<const char*>(unknown), IIDArg(Steinberg_Vst_IComponent_iid),
                                 &out),
            kNoInterface);
  EXPECT_EQ(out, nullptr);

  // A class whose CreateProcessor gives nothing.
  auto empty = std::make_shared<TestPlugin>("velmor.test.empty", "Empty", [] { return nullptr; });
  ASSERT_TRUE(vplugin::RegisterClasses({empty}));
  const auto emptyCid = empty->info.UID();
  out = &f;
  // The class is known here, but its processor comes out null. A host gets the same kNoInterface
  // as for an unknown class, and no half-built object.
  EXPECT_EQ(f.t().createInstance(f.f, reinterpret_cast<const char*>(emptyCid.data()),
                                 IIDArg(Steinberg_Vst_IComponent_iid), &out),
            kNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST(BridgeInstanceTest, OneCountForAllInterfaces) {
  Product product;
  Factory f;
  Instance i(f, *product.rich);
  ASSERT_EQ(i.created, kResultOk);
  auto* processor = product.rich->lastAs<RichProcessor>();
  ASSERT_NE(processor, nullptr);
  int terminates = 0;
  // The processor calls the hook with the name of the method being entered, and the status
  // returned stands for that method's outcome. Tests use it to count calls, to inject errors and
  // to panic.
  processor->hook = [&](std::string_view method) -> base::Status {
    if (method == "Terminate") ++terminates;
    return base::OkStatus();
  };
  // The host holds c, a, e, u, m: five references.
  EXPECT_EQ(i.at().addRef(i.a), 6u);
  // The reference was added through the audio interface and is dropped through the component, 5 to
  // 6 and back to 5. Separate counts per interface would give other numbers.
  EXPECT_EQ(i.ct().release(i.c), 5u);
  i.Release();
  EXPECT_EQ(i.finalCount, 0u);
  // This test never calls terminate itself, so the one call counted here was made by the final
  // release.
  EXPECT_EQ(terminates, 1);
  EXPECT_EQ(vplugin::lookupComponent(i.id), nullptr);
  EXPECT_EQ(vplugin::VmComponentGetBusCount(i.id, 0, 0), 0);  // a released identifier finds nothing
}

TEST(BridgeInstanceTest, RefusedInterfaceReleasesTheNewInstance) {
  Product product;
  Factory f;
  uintptr_t probe = 0;
  {
    // A throwaway instance that reveals the latest identifier. Identifiers go up by one per
    // instance, so the refused creation below takes probe + 1 and the one after it probe + 2.
    Instance i(f, *product.rich);
    probe = i.id;
  }
  int terminates = 0;
  product.richSetup = [&](RichProcessor& p) {
    p.hook = [&](std::string_view method) -> base::Status {
      if (method == "Terminate") ++terminates;
      return base::OkStatus();
    };
  };
  const auto cid = product.rich->info.UID();
  void* out = &f;
  // The interface is refused only after the instance was built, as the single Terminate shows. The
  // factory must then drop its own reference, or the instance would live on with no host pointer
  // to release it.
  EXPECT_EQ(f.t().createInstance(f.f, reinterpret_cast<const char*>(cid.data()), IIDArg(Steinberg_IPlugView_iid),
                                 &out),
            kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(terminates, 1);
  EXPECT_EQ(vplugin::lookupComponent(probe + 1), nullptr);
  // Asking for IComponent gives an object with exactly one reference.
  Instance next(f, *product.rich);
  // The refused instance used up its identifier, and identifiers are not handed out again, so a
  // stale one cannot reach a newer instance here.
  EXPECT_EQ(next.id, probe + 2);
  product.richSetup = nullptr;
}

TEST(BridgeInstanceTest, BadProgramListCreatesNothing) {
  Product product;
  // The list has three programs, so the valid default indices are 0 to 2 and 3 is the first bad
  // one.
  product.richSetup = [](RichProcessor& p) { p.programs.DefaultIndex = 3; };
  Factory f;
  // Held by pointer so that the instance can be built inside the capture and still be examined
  // after it.
  std::unique_ptr<Instance> i;
  const std::string err = testutil::CaptureStderr([&] { i = std::make_unique<Instance>(f, *product.rich); });
  EXPECT_EQ(i->created, kNoInterface);
  EXPECT_EQ(i->c, nullptr);
  EXPECT_EQ(err, "velmor: invalid factory program list: invalid argument\n");
}

// ---------------------------------------------------------------------------
// Bad input: every host argument is untrusted.

TEST(BridgeBadInputTest, AnswersWithoutCrashing) {
  Product product;
  Factory f;
  Instance p(f, *product.plain);
  Instance r(f, *product.rich);
  ASSERT_NE(p.c, nullptr);
  ASSERT_NE(r.c, nullptr);
  // The rich instance is initialized up front, while the plain one is left for the rows that call
  // it in the wrong order.
  ASSERT_EQ(r.ct().initialize(r.c, nullptr), kResultOk);
  Steinberg_Vst_BusInfo bus{};
  Steinberg_Vst_ParameterInfo param{};
  Steinberg_Vst_UnitInfo unit{};
  Steinberg_Vst_ProgramListInfo list{};
  String128 text{};
  uint64_t arrangement = 0;
  uint32_t paramID = 0;
  double value = 0;
  // Speaker arrangements have one bit per speaker: 0x33 has four bits set, matching the quad
  // input, and 0x3 has two, matching the stereo output. The row that passes the instance's own
  // layout uses arrangements for the input and arrangements + 1 for the output.
  uint64_t arrangements[2] = {0x33, 0x3};
  HostStream garbage(std::vector<uint8_t>{'n', 'o', 'p', 'e'});
  // These are 14 bytes, exactly what the first read of a state load asks for, so the header can be
  // read and the load then finds nothing behind it.
  HostStream truncated(std::vector<uint8_t>{'V', 'E', 'L', 'M', 'O', 'R', 2, 0, 0, 0, 9, 0, 0, 0});
  HostStream failing;
  failing.readResult = kInternalError;
  HostStream refusingWrites;
  refusingWrites.writeResult = kInternalError;
  HostStream shortWrites;
  // The host reports three bytes fewer than it was given without returning an error, so getState
  // has to compare the count as well as the result.
  shortWrites.writeShortBy = 3;
  HostStream negative(std::vector<uint8_t>(40, 1));
  negative.negativeRead = true;
  // Kept to show after the table that neither the refused streams nor the NaN write moved the
  // parameter.
  const double before = r.et().getParamNormalized(r.e, 1);

  // The calls are stored as functions and run by the loop below, so building the table calls
  // nothing. Counts and identifiers are 32-bit integers too, which lets rows such as getBusCount
  // compare a plain number in want.
  struct Case {
    const char* what;
    std::function<tresult()> call;
    tresult want;
  };
  // The rows run from top to bottom on shared instances, and some depend on that: the terminate,
  // terminate twice and initialize again rows act on the same plain instance. Add a row that
  // changes state where the rows after it can bear it.
  const std::vector<Case> cases = {
      // Null pointers.
      {"queryInterface null iid", [&] { void* o; return r.ct().queryInterface(r.c, nullptr, &o); }, kInvalidArgument},
      {"queryInterface null out",
       [&] { return r.ct().queryInterface(r.c, IIDArg(Steinberg_FUnknown_iid), nullptr); }, kInvalidArgument},
      {"audio queryInterface null out",
       [&] { return r.at().queryInterface(r.a, IIDArg(Steinberg_FUnknown_iid), nullptr); }, kInvalidArgument},
      {"getBusInfo null record", [&] { return r.ct().getBusInfo(r.c, 0, 0, 0, nullptr); }, kResultFalse},
      {"getRoutingInfo", [&] { return r.ct().getRoutingInfo(r.c, nullptr, nullptr); }, kNotImplemented},
      {"getControllerClassId", [&] { TUID cid; return r.ct().getControllerClassId(r.c, cid); }, kNotImplemented},
      {"setState null stream", [&] { return r.ct().setState(r.c, nullptr); }, kResultFalse},
      {"getState null stream", [&] { return r.ct().getState(r.c, nullptr); }, kResultFalse},
      {"setBusArrangements null inputs", [&] { return r.at().setBusArrangements(r.a, nullptr, 1, arrangements, 1); },
       kResultFalse},
      {"setBusArrangements negative count",
       [&] { return r.at().setBusArrangements(r.a, arrangements, -1, arrangements, 1); }, kResultFalse},
      {"setBusArrangements own", [&] { return r.at().setBusArrangements(r.a, arrangements, 1, arrangements + 1, 1); },
       kResultOk},
      {"getBusArrangement null out", [&] { return r.at().getBusArrangement(r.a, 0, 0, nullptr); }, kResultFalse},
      {"setupProcessing null", [&] { return r.at().setupProcessing(r.a, nullptr); }, kResultFalse},
      {"process null", [&] { return r.at().process(r.a, nullptr); }, kResultFalse},
      {"getParameterInfo null", [&] { return r.et().getParameterInfo(r.e, 0, nullptr); }, kResultFalse},
      {"getParamStringByValue null string", [&] { return r.et().getParamStringByValue(r.e, 1, 0.5, nullptr); },
       kResultOk},
      {"getParamValueByString null value", [&] { return r.et().getParamValueByString(r.e, 1, text, nullptr); },
       kResultFalse},
      {"getParamValueByString null string", [&] { return r.et().getParamValueByString(r.e, 1, nullptr, &value); },
       kResultFalse},
      {"getMidiControllerAssignment null out",
       [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 0, 0, 7, nullptr); }, kInvalidArgument},
      {"getUnitInfo null", [&] { return r.ut().getUnitInfo(r.u, 0, nullptr); }, kInvalidArgument},
      {"getProgramListInfo null", [&] { return r.ut().getProgramListInfo(r.u, 0, nullptr); }, kInvalidArgument},
      {"getProgramName null", [&] { return r.ut().getProgramName(r.u, 7, 0, nullptr); }, kInvalidArgument},
      {"controller setState null", [&] { return r.et().setState(r.e, nullptr); }, kResultFalse},
      {"controller getState null", [&] { return r.et().getState(r.e, nullptr); }, kResultFalse},
      {"createView null name", [&] { return r.et().createView(r.e, nullptr) == nullptr ? 0 : 1; }, 0},
      {"createView editor", [&] { return r.et().createView(r.e, "editor") == nullptr ? 0 : 1; }, 0},
      // Unknown identifiers and out-of-range indices.
      {"getBusInfo index", [&] { return r.ct().getBusInfo(r.c, 0, 0, 1, &bus); }, kResultFalse},
      {"getBusInfo negative index", [&] { return r.ct().getBusInfo(r.c, 0, 1, -1, &bus); }, kResultFalse},
      {"getBusInfo media type", [&] { return r.ct().getBusInfo(r.c, 2, 0, 0, &bus); }, kResultFalse},
      {"getBusInfo direction", [&] { return r.ct().getBusInfo(r.c, 0, 5, 0, &bus); }, kResultFalse},
      {"getBusCount media type", [&] { return r.ct().getBusCount(r.c, -3, 0); }, 0},
      {"activateBus index", [&] { return r.ct().activateBus(r.c, 0, 1, 4, 1); }, kResultFalse},
      {"activateBus event", [&] { return r.ct().activateBus(r.c, 1, 0, 0, 0); }, kResultOk},
      {"getBusArrangement index", [&] { return r.at().getBusArrangement(r.a, 1, 3, &arrangement); }, kResultFalse},
      {"canProcessSampleSize 64", [&] { return r.at().canProcessSampleSize(r.a, 1); }, kResultFalse},
      {"canProcessSampleSize 32", [&] { return r.at().canProcessSampleSize(r.a, 0); }, kResultOk},
      {"getParameterInfo -1", [&] { return r.et().getParameterInfo(r.e, -1, &param); }, kResultFalse},
      {"getParameterInfo count", [&] { return r.et().getParameterInfo(r.e, 2, &param); }, kResultFalse},
      {"getParamStringByValue unknown", [&] { return r.et().getParamStringByValue(r.e, 99, 0.5, text); },
       kResultFalse},
      {"setParamNormalized unknown", [&] { return r.et().setParamNormalized(r.e, 99, 0.5); }, kResultFalse},
      {"setParamNormalized NaN", [&] { return r.et().setParamNormalized(r.e, 1, NAN); }, kResultOk},
      {"setParamNormalized program NaN", [&] { return r.et().setParamNormalized(r.e, 100, NAN); }, kResultFalse},
      {"getMidiControllerAssignment 129", [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 0, 0, 129, &paramID); },
       kResultOk},
      {"getMidiControllerAssignment 130", [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 0, 0, 130, &paramID); },
       kResultFalse},
      {"getMidiControllerAssignment channel 16",
       [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 0, 16, 7, &paramID); }, kResultFalse},
      {"getMidiControllerAssignment channel -1",
       [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 0, -1, 7, &paramID); }, kResultFalse},
      {"getMidiControllerAssignment bus -1",
       [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, -1, 0, 7, &paramID); }, kResultFalse},
      {"getMidiControllerAssignment bus 1",
       [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 1, 0, 7, &paramID); }, kResultFalse},
      {"getMidiControllerAssignment no parameter",
       [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 0, 0, 1, &paramID); }, kResultFalse},
      {"getMidiControllerAssignment unregistered",
       [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 0, 0, 2, &paramID); }, kResultFalse},
      {"getMidiControllerAssignment none", [&] { return r.m->lpVtbl->getMidiControllerAssignment(r.m, 0, 0, 3, &paramID); },
       kResultFalse},
      {"getUnitInfo 1", [&] { return r.ut().getUnitInfo(r.u, 1, &unit); }, kInvalidArgument},
      {"getUnitInfo -1", [&] { return r.ut().getUnitInfo(r.u, -1, &unit); }, kInvalidArgument},
      {"getProgramListInfo 1", [&] { return r.ut().getProgramListInfo(r.u, 1, &list); }, kInvalidArgument},
      {"getProgramName wrong list", [&] { return r.ut().getProgramName(r.u, 8, 0, text); }, kResultFalse},
      {"getProgramName index 3", [&] { return r.ut().getProgramName(r.u, 7, 3, text); }, kResultFalse},
      {"getProgramName index -1", [&] { return r.ut().getProgramName(r.u, 7, -1, text); }, kResultFalse},
      {"getProgramInfo", [&] { return r.ut().getProgramInfo(r.u, 7, 0, "x", text); }, kResultFalse},
      {"hasProgramPitchNames", [&] { return r.ut().hasProgramPitchNames(r.u, 7, 0); }, kResultFalse},
      {"getProgramPitchName", [&] { return r.ut().getProgramPitchName(r.u, 7, 0, 60, text); }, kResultFalse},
      {"selectUnit 0", [&] { return r.ut().selectUnit(r.u, 0); }, kResultOk},
      {"selectUnit 1", [&] { return r.ut().selectUnit(r.u, 1); }, kInvalidArgument},
      {"getUnitByBus", [&] { int32_t u = 0; return r.ut().getUnitByBus(r.u, 0, 0, 0, 0, &u); }, kResultFalse},
      {"setUnitProgramData", [&] { return r.ut().setUnitProgramData(r.u, 7, 0, nullptr); }, kNotImplemented},
      {"getSelectedUnit", [&] { return r.ut().getSelectedUnit(r.u); }, 0},
      {"getUnitCount", [&] { return r.ut().getUnitCount(r.u); }, 1},
      // Hostile and truncated state streams: refused, nothing changed.
      {"setState garbage", [&] { return r.ct().setState(r.c, garbage.get()); }, kResultFalse},
      {"setState truncated", [&] { return r.ct().setState(r.c, truncated.get()); }, kResultFalse},
      {"setState failing host", [&] { return r.ct().setState(r.c, failing.get()); }, kResultFalse},
      {"setState negative count", [&] { return r.ct().setState(r.c, negative.get()); }, kResultFalse},
      {"setComponentState garbage", [&] { return r.et().setComponentState(r.e, garbage.get()); }, kResultFalse},
      {"getState refused write", [&] { return r.ct().getState(r.c, refusingWrites.get()); }, kResultFalse},
      {"getState short write", [&] { return r.ct().getState(r.c, shortWrites.get()); }, kResultFalse},
      // Calls in the wrong order.
      {"process before setup", [&] { Steinberg_Vst_ProcessData d{}; return r.at().process(r.a, &d); }, kResultOk},
      {"setActive before setup", [&] { return p.ct().setActive(p.c, 1); }, kResultOk},
      {"terminate", [&] { return p.ct().terminate(p.c); }, kResultOk},
      {"terminate twice", [&] { return p.ct().terminate(p.c); }, kResultOk},
      {"initialize after terminate", [&] { return p.ct().initialize(p.c, nullptr); }, kResultOk},
      {"controller initialize", [&] { return p.et().initialize(p.e, nullptr); }, kResultOk},
      {"controller terminate", [&] { return p.et().terminate(p.e); }, kResultOk},
      {"plain has no program list", [&] { return p.e->lpVtbl->getParameterCount(p.e); }, 0},
      // Identifiers without a component.
      {"entry with id 0", [&] { return vplugin::VmComponentSetActive(0, 1); }, kResultFalse},
      {"entry with a stale id", [&] { return vplugin::VmComponentInitialize(~uintptr_t{0} >> 1, nullptr); },
       kResultFalse},
      {"process with id 0", [&] { return vplugin::VmAudioProcess(0, nullptr); }, kResultFalse},
      {"counts with id 0", [&] { return vplugin::VmComponentGetBusCount(0, 0, 0); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.want) << c.what;

  // The row that sets parameter 1 to NaN answers kResultOk, so this comparison is what shows that
  // the value was ignored.
  EXPECT_EQ(r.et().getParamNormalized(r.e, 1), before);  // no hostile stream changed a value
  EXPECT_EQ(shortWrites.writeCalls, 1);                 // the state goes in one write
  // The refused assignment rows ran after the one for 129, so the 1 surviving here also shows that
  // they did not overwrite the host's variable with another identifier.
  EXPECT_EQ(paramID, 1u);                               // pitch bend (129) maps to parameter 1
  // With no component behind the identifier the conversions hand back the number they were given,
  // even 3.0, which lies outside the normalized range, while reading a parameter gives 0. An
  // unknown parameter of a live component converts the same way, as the last line shows.
  EXPECT_EQ(vplugin::VmEditControllerNormalizedParamToPlain(0, 1, 0.25), 0.25);
  EXPECT_EQ(vplugin::VmEditControllerPlainParamToNormalized(0, 1, 3.0), 3.0);
  EXPECT_EQ(vplugin::VmEditControllerGetParamNormalized(0, 1), 0.0);
  EXPECT_EQ(r.et().normalizedParamToPlain(r.e, 99, 0.3), 0.3);
}

// The instance here just supplies the function tables; the object passed to them is null.
// Functions that return a count answer 0, the others an error, and queryInterface also clears its
// out pointer.
TEST(BridgeBadInputTest, NullInterfacePointersFindNoComponent) {
  Product product;
  Factory f;
  Instance i(f, *product.rich);
  ASSERT_NE(i.c, nullptr);
  EXPECT_EQ(i.ct().setActive(nullptr, 1), kResultFalse);
  EXPECT_EQ(i.ct().getBusCount(nullptr, 0, 0), 0);
  EXPECT_EQ(i.at().getLatencySamples(nullptr), 0u);
  EXPECT_EQ(i.at().process(nullptr, nullptr), kResultFalse);
  EXPECT_EQ(i.et().getParameterCount(nullptr), 0);
  EXPECT_EQ(i.ut().getProgramListCount(nullptr), 0);
  EXPECT_EQ(i.ct().addRef(nullptr), 0u);
  EXPECT_EQ(i.ct().release(nullptr), 0u);
  void* out = &f;
  EXPECT_EQ(i.ct().queryInterface(nullptr, IIDArg(Steinberg_FUnknown_iid), &out), kInvalidArgument);
  EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------------------
// Fault recovery

struct PanicCase {
  // The name the log line must carry, which is the bridge function that caught the panic and not
  // the processor method that raised it.
  const char* entry;
  const char* method;  // the processor method that throws
  std::function<tresult(Instance&)> call;
  // What the host must get back. It depends on the kind of function, since a latency has no error
  // value and process reports success even after a panic.
  tresult answer;
};

class BridgePanicTest : public testing::TestWithParam<PanicCase> {};

TEST_P(BridgePanicTest, LogsOneLineAndAnswersTheFamilyValue) {
  const PanicCase& c = GetParam();
  Product product;
  product.richSetup = [&](RichProcessor& p) {
    // The hook owns its copy of the method name, so it does not depend on the test parameter.
    // Other methods pass through with OkStatus, which lets the instance be created and set up
    // before the chosen one panics.
    p.hook = [method = std::string(c.method)](std::string_view m) -> base::Status {
      if (m == method) base::Panic("boom in " + method);
      return base::OkStatus();
    };
  };
  Factory f;
  Instance i(f, *product.rich);
  ASSERT_NE(i.c, nullptr);
  // Not an answer the cases expect, so a call that never came back with a value cannot match.
  tresult answer = -100;
  const std::string err = testutil::CaptureStderr([&] { answer = c.call(i); });
  EXPECT_EQ(answer, c.answer);
  const std::string head = std::string("velmor: panic in ") + c.entry + ": boom in " + c.method + "\n";
  // Just the start is compared, since the call stack after it varies with the build. It is
  // asserted so that the size checks below speak of the right message.
  ASSERT_EQ(err.substr(0, head.size()), head) << err;
  EXPECT_GT(err.size(), head.size() + 1);  // the call stack follows
  EXPECT_EQ(err.back(), '\n');
  // The search starts at position 1 to step over the message at position 0; a second panic line
  // anywhere after it fails the test.
  EXPECT_EQ(err.find("velmor: panic", 1), std::string::npos);  // one message
  // The instance keeps working after the fault.
  EXPECT_EQ(i.ct().getBusCount(i.c, 0, 0), 1);
}

// The method strings must match what the hook receives, including "SetActive(true)" with its
// argument and the trace: prefix for process. ApplyFactoryProgram is reached by setting the
// program parameter 100 while processing is off, which applies the program within that call.
INSTANTIATE_TEST_SUITE_P(
    Entries, BridgePanicTest,
    testing::Values(
        PanicCase{"VmComponentSetActive", "SetActive(true)", [](Instance& i) { return i.ct().setActive(i.c, 1); },
                  kResultFalse},
        // A caught fault in initialize is a failure, never a success.
        PanicCase{"VmComponentInitialize", "Initialize", [](Instance& i) { return i.ct().initialize(i.c, nullptr); },
                  kResultFalse},
        PanicCase{"VmAudioProcess", "trace:IAudioProcessor.process",
                  [](Instance& i) {
                    // VST 3 asks for this order before process: setup, then activation, then
                    // processing on. These steps must succeed, so that the panic comes from the
                    // process call itself.
                    Steinberg_Vst_ProcessSetup setup{kRealtime, kSample32, 512, 48000};
                    EXPECT_EQ(i.at().setupProcessing(i.a, &setup), kResultOk);
                    EXPECT_EQ(i.ct().setActive(i.c, 1), kResultOk);
                    EXPECT_EQ(i.at().setProcessing(i.a, 1), kResultOk);
                    // The block is empty, without buses or samples; the hook panics on the process
                    // trace, so no audio is needed.
                    Steinberg_Vst_ProcessData data{};
                    return i.at().process(i.a, &data);
                  },
                  kResultOk},
        PanicCase{"VmAudioGetLatencySamples", "GetLatencySamples",
                  [](Instance& i) { return static_cast<tresult>(i.at().getLatencySamples(i.a)); }, 0},
        PanicCase{"VmComponentTerminate", "Terminate", [](Instance& i) { return i.ct().terminate(i.c); },
                  kResultFalse},
        PanicCase{"VmEditControllerSetParamNormalized", "ApplyFactoryProgram",
                  [](Instance& i) { return i.et().setParamNormalized(i.e, 100, 1.0); }, kResultFalse},
        PanicCase{"VmGetMIDIControllerAssignment", "MIDIControllerAssignment",
                  [](Instance& i) {
                    // Controller 7 on channel 0 is within range, so the processor's mapping is
                    // really consulted; an out-of-range channel or bus would be refused with the
                    // same kResultFalse and prove nothing about the panic.
                    uint32_t id = 0;
                    return i.m->lpVtbl->getMidiControllerAssignment(i.m, 0, 0, 7, &id);
                  },
                  kResultFalse}));

TEST(BridgePanicStreamTest, AHostClaimingMoreBytesIsAFault) {
  Product product;
  Factory f;
  Instance i(f, *product.rich);
  HostStream saved;
  ASSERT_EQ(i.ct().getState(i.c, saved.get()), kResultOk);
  // The bytes are a valid state, so the read count is the one thing wrong with this stream.
  HostStream lying(saved.bytes);
  // The first read asks for 14 bytes and the host claims 14 + 100 = 114. Believing it would mean
  // reading past the buffer, so the bridge panics, and the entry turns that into one log line and
  // kResultFalse.
  lying.reportExtra = 100;
  tresult answer = -100;
  const std::string err = testutil::CaptureStderr([&] { answer = i.ct().setState(i.c, lying.get()); });
  EXPECT_EQ(answer, kResultFalse);
  // The first read asks for the state's header.
  EXPECT_EQ(err.rfind("velmor: panic in VmComponentSetState: vst3: host stream read reported 114 bytes for a "
                      "request of 14\n",
                      0),
            0u)
      << err;
}

TEST(BridgePanicStreamTest, ATerminateErrorOnFinalReleaseIsLogged) {
  Product product;
  product.richSetup = [](RichProcessor& p) {
    p.hook = [](std::string_view m) -> base::Status {
      // An error returned, not a panic. A release has no way to tell the host about it, so the log
      // is the one place where it can appear.
      if (m == "Terminate") return base::Unexpected(base::Error::New("still busy"));
      return base::OkStatus();
    };
  };
  Factory f;
  HostComponentHandler handler;
  // Held by pointer so that reset() sets the moment of the final release, inside the capture.
  std::unique_ptr<Instance> i = std::make_unique<Instance>(f, *product.rich);
  // Gives the instance a host reference to hold, so the test can see whether the failing Terminate
  // keeps it from being returned.
  ASSERT_EQ(i->et().setComponentHandler(i->e, handler.get()), kResultOk);
  const std::string err = testutil::CaptureStderr([&] { i.reset(); });
  EXPECT_EQ(err, "velmor: terminate component on final release: still busy\n");
  EXPECT_EQ(handler.refs.held(), 0);  // the handler's reference went back anyway

  // A fault while terminating: logged, and the handler still goes back.
  product.richSetup = [](RichProcessor& p) {
    p.hook = [](std::string_view m) -> base::Status {
      if (m == "Terminate") base::Panic("stuck");
      return base::OkStatus();
    };
  };
  // A new handler, so its count starts at zero and reflects the panicking instance alone.
  HostComponentHandler second;
  i = std::make_unique<Instance>(f, *product.rich);
  ASSERT_EQ(i->et().setComponentHandler(i->e, second.get()), kResultOk);
  const std::string fault = testutil::CaptureStderr([&] { i.reset(); });
  // The log names VmReleaseComponent because the host released without calling terminate; a panic
  // in an explicit terminate is logged under VmComponentTerminate instead.
  EXPECT_EQ(fault.rfind("velmor: panic in VmReleaseComponent: stuck\n", 0), 0u) << fault;
  EXPECT_EQ(second.refs.held(), 0);
}

// ---------------------------------------------------------------------------
// Host callbacks

TEST(BridgeHandlerTest, ReferencesAndNotifications) {
  Product product;
  // Makes the reported latency follow parameter 1, so that loading a state with another value for
  // it changes the latency.
  product.richSetup = [](RichProcessor& p) { p.latencyFrom = 1; };
  Factory f;
  // Declared outside the inner block, so the handlers outlive the instance and their counts can
  // still be read after its final release.
  HostComponentHandler a, b;
  {
    Instance i(f, *product.rich);
    ASSERT_EQ(i.et().setComponentHandler(i.e, a.get()), kResultOk);
    ASSERT_EQ(i.et().setComponentHandler(i.e, b.get()), kResultOk);
    EXPECT_EQ(a.refs.addRefs.load(), 1);
    // Installing b gave back the one reference taken on a. Installing b a second time must not
    // pile up references either, so its count stays at 1.
    EXPECT_EQ(a.refs.releases.load(), 1);
    EXPECT_EQ(b.refs.held(), 1);
    ASSERT_EQ(i.et().setComponentHandler(i.e, b.get()), kResultOk);  // the same again
    EXPECT_EQ(b.refs.held(), 1);

    // A state load that changes the latency: one restart; an equal one: none.
    ASSERT_EQ(i.et().setParamNormalized(i.e, 1, 0.5), kResultOk);
    HostStream half;
    ASSERT_EQ(i.ct().getState(i.c, half.get()), kResultOk);
    // Moves the parameter away from the saved 0.5, so loading that state really changes the
    // latency. The second load of the same bytes finds 0.5 already in place and sends no restart.
    ASSERT_EQ(i.et().setParamNormalized(i.e, 1, 0.25), kResultOk);
    HostStream load(half.bytes);
    ASSERT_EQ(i.ct().setState(i.c, load.get()), kResultOk);
    // 8 is VST 3's kLatencyChanged flag. The list keeps the whole history, so comparing it again
    // after the later loads shows that neither the equal state nor the refused one added an entry.
    EXPECT_EQ(b.restarts, std::vector<int32_t>{8});
    HostStream again(half.bytes);
    ASSERT_EQ(i.et().setComponentState(i.e, again.get()), kResultOk);
    EXPECT_EQ(b.restarts, std::vector<int32_t>{8});
    HostStream bad(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(i.ct().setState(i.c, bad.get()), kResultFalse);
    EXPECT_EQ(b.restarts, std::vector<int32_t>{8});

    // The processor's own notifier.
    auto* p = product.rich->lastAs<RichProcessor>();
    ASSERT_TRUE(p->notifier);
    p->notifier();
    // The processor can ask for the same latency restart by itself, without a state load, which
    // adds a second 8.
    EXPECT_EQ(b.restarts, (std::vector<int32_t>{8, 8}));

    // The editor's dirty mark needs IComponentHandler2.
    vplugin::componentWrapper* w = vplugin::lookupComponent(i.id);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->markEditorDirty());
    EXPECT_EQ(b.dirtyCalls, 1);
    // markEditorDirty reports the host's own answer, so a host that refuses turns it to false even
    // though the call was made.
    b.dirtyAnswer = kResultFalse;
    EXPECT_FALSE(w->markEditorDirty());
    // This handler refuses IComponentHandler2, as an older host's would. The mark then fails
    // without a call, which the zero dirtyCalls confirms.
    HostComponentHandler old(false);
    ASSERT_EQ(i.et().setComponentHandler(i.e, old.get()), kResultOk);
    EXPECT_FALSE(w->markEditorDirty());
    EXPECT_EQ(old.dirtyCalls, 0);

    ASSERT_EQ(i.et().setComponentHandler(i.e, nullptr), kResultOk);
    EXPECT_EQ(old.refs.held(), 0);
    // With the handler cleared there is nobody to tell, so marking answers false and the notifier
    // below returns without a restart.
    EXPECT_FALSE(w->markEditorDirty());
    p->notifier();  // nothing to notify
    // A handler is left installed on purpose, so the end of the block shows that the final release
    // returns it.
    ASSERT_EQ(i.et().setComponentHandler(i.e, a.get()), kResultOk);
  }
  // After the final release every reference has gone back.
  EXPECT_EQ(a.refs.held(), 0);
  EXPECT_EQ(b.refs.held(), 0);
}

// ---------------------------------------------------------------------------
// Controller

TEST(BridgeControllerTest, ParametersThroughTheTables) {
  Product product;
  // A title longer than the 128-unit field: 127 letters must survive and the last unit must be
  // zero.
  product.richSetup = [](RichProcessor& p) { testutil::AddParameter(*p.registry, 2, std::string(200, 'n')); };
  Factory f;
  Instance i(f, *product.rich);
  // Gain, the long-named parameter added above, and the program parameter that the bridge adds for
  // the program list.
  EXPECT_EQ(i.et().getParameterCount(i.e), 3);
  Steinberg_Vst_ParameterInfo info;
  // Each 16-bit unit becomes 0x1111, which is how the check on units[1] can tell that the text
  // write stopped at its terminator.
  std::memset(&info, 0x11, sizeof info);
  ASSERT_EQ(i.et().getParameterInfo(i.e, 1, &info), kResultOk);
  EXPECT_EQ(info.id, 2u);
  EXPECT_EQ(testutil::FromUTF16(info.title), std::string(127, 'n'));
  EXPECT_EQ(info.title[127], 0);
  EXPECT_EQ(info.units[0], 0);
  EXPECT_EQ(info.units[1], 0x1111);  // units after the zero keep what the host had
  EXPECT_EQ(info.flags, 1);

  // setParamNormalized clamps, ignores NaN; the processor is told.
  ASSERT_EQ(i.et().setParamNormalized(i.e, 1, 1.5), kResultOk);
  EXPECT_EQ(i.et().getParamNormalized(i.e, 1), 1.0);
  ASSERT_EQ(i.et().setParamNormalized(i.e, 1, -0.25), kResultOk);
  EXPECT_EQ(i.et().getParamNormalized(i.e, 1), 0.0);
  ASSERT_EQ(i.et().setParamNormalized(i.e, 1, NAN), kResultOk);
  EXPECT_EQ(i.et().getParamNormalized(i.e, 1), 0.0);

  // The program parameter: "second" by text, applied at once (processing
  // is off).
  String128 text{};
  // Three programs sit at 0, 0.5 and 1, so 1.0 is index 2, "third".
  ASSERT_EQ(i.et().getParamStringByValue(i.e, 100, 1.0, text), kResultOk);
  EXPECT_EQ(testutil::FromUTF16(text), "third");
  const char16 second[] = u"second";
  double value = -1;
  // "second" is index 1 of 0 to 2, hence 1 / 2 = 0.5. The cast is needed because the table's
  // parameter is not const; the array itself is.
  ASSERT_EQ(i.et().getParamValueByString(i.e, 100, const_cast<char16*>(second), &value), kResultOk);
  EXPECT_EQ(value, 0.5);
  const char16 nothing[] = u"fourth";
  EXPECT_EQ(i.et().getParamValueByString(i.e, 100, const_cast<char16*>(nothing), &value), kResultFalse);
  // Sends the 0.5 found for "second". The refused lookup of "fourth" must have left value alone,
  // or the program applied here would not be index 1.
  ASSERT_EQ(i.et().setParamNormalized(i.e, 100, value), kResultOk);
  auto* p = product.rich->lastAs<RichProcessor>();
  EXPECT_EQ(p->applied, std::vector<int32_t>{1});
  // The plain value of the program parameter is its index: 1.0 becomes 2 of the indices 0 to 2,
  // and index 1 becomes 0.5.
  EXPECT_EQ(i.et().normalizedParamToPlain(i.e, 100, 1.0), 2.0);
  EXPECT_EQ(i.et().plainParamToNormalized(i.e, 100, 1.0), 0.5);

  // While processing, the selection waits for the audio thread.
  ASSERT_EQ(i.at().setProcessing(i.a, 1), kResultOk);
  ASSERT_EQ(i.et().setParamNormalized(i.e, 100, 1.0), kResultOk);
  // The call was accepted, but the list still holds just the earlier program, so nothing was
  // applied from the host's controller call while processing is on.
  EXPECT_EQ(p->applied, std::vector<int32_t>{1});
}

TEST(BridgeControllerTest, ControllerStateIsTheComponentStateWithoutEditorState) {
  Product product;
  Factory f;
  Instance i(f, *product.rich);
  HostStream component, controller;
  ASSERT_EQ(i.ct().getState(i.c, component.get()), kResultOk);
  ASSERT_EQ(i.et().getState(i.e, controller.get()), kResultOk);
  // The rich processor keeps no editor state of its own, so the controller falls back to the full
  // component state, byte for byte, and accepts the same bytes back.
  EXPECT_EQ(controller.bytes, component.bytes);
  HostStream load(component.bytes);
  EXPECT_EQ(i.et().setState(i.e, load.get()), kResultOk);
  EXPECT_EQ(component.writeCalls, 1);
}

TEST(BridgeControllerTest, EditorStateOfItsOwn) {
  Product product;
  Factory f;
  Instance i(f, *product.state);
  auto* p = product.state->lastAs<StateProcessor>();
  HostStream saved;
  ASSERT_EQ(i.et().getState(i.e, saved.get()), kResultOk);
  // The editor's bytes go out as they are, without the "VELMOR" header that starts a component
  // state.
  EXPECT_EQ(std::string(saved.bytes.begin(), saved.bytes.end()), "editor");
  const std::string text = "new editor";
  HostStream load(std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(i.et().setState(i.e, load.get()), kResultOk);
  EXPECT_EQ(p->editor, "new editor");
  p->editor.clear();
  HostStream empty;
  ASSERT_EQ(i.et().getState(i.e, empty.get()), kResultOk);
  EXPECT_EQ(empty.writeCalls, 0);  // an empty state costs no host call
  p->hook = [](std::string_view m) -> base::Status {
    // The error text does not reach the host, which just sees kResultFalse. The hook stays in
    // place for the rest of the test but lets the component state calls through.
    if (m == "LoadEditorState") return base::Unexpected(base::Error::New("no"));
    return base::OkStatus();
  };
  HostStream refused(std::vector<uint8_t>{1});
  EXPECT_EQ(i.et().setState(i.e, refused.get()), kResultFalse);

  // The component state carries the custom block.
  p->custom = "abc";
  HostStream state;
  ASSERT_EQ(i.ct().getState(i.c, state.get()), kResultOk);
  // Cleared after saving, so the "abc" found at the end can come from nowhere but the stream.
  p->custom.clear();
  HostStream restore(state.bytes);
  ASSERT_EQ(i.ct().setState(i.c, restore.get()), kResultOk);
  EXPECT_EQ(p->custom, "abc");
}

}  // namespace
}  // namespace velmor::bridge
