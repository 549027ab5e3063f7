// Fuzzes the state entries through the VST 3 tables: arbitrary bytes reach
// IComponent::setState, IEditController::setComponentState and
// IEditController::setState of a fresh instance, through a host stream that
// is seekable or not and hands out the bytes in pieces of a size the input
// chooses. The instance must answer every call, save its state again, and
// go away cleanly.
//
// Input: byte 0 chooses the class (bit 0), the entry (bits 1-2), whether the
// stream can seek (bit 3) and the piece size (bits 4-7); the rest is the
// stream's content.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/io.h"
#include "velmor/pkg/plugin/plugin.h"
#include "velmor/pkg/vst3/stream.h"
#include "velmor/pkg/vst3/vst3.h"

// Drives one saved-state load per input and then checks that the instance is still usable.
// Register publishes two static plugins, one with plain parameter state and one that adds its own
// component and editor blocks, and the control byte picks between them. The input's bytes are
// served by PieceStream, whose short reads force the loaders to cope with split data. Loads of
// fuzzed bytes may fail, but the getState and setState round trip that follows may not, and
// parameter values must stay within 0 to 1.
extern "C" void* GetPluginFactory();

namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)
namespace vplugin = velmor::plugin;
namespace param = velmor::framework::param;
namespace bus = velmor::framework::bus;

// A processor with parameters, factory programs and a latency that follows
// a parameter (so state loads exercise the latency re-check).
class FuzzProcessor : public vplugin::Processor,
                      public vplugin::FactoryProgramProvider,
                      public vplugin::LatencyChangeProcessor {
 public:
  FuzzProcessor() {
    (void)registry_->Add(param::New(1, "Gain").Build(), param::New(2, "Steps").Range(0, 8).Steps(8).Build());
  }
  bus::Configuration* GetBuses() override { return &buses_; }
  // Latency is derived from the live value of parameter 1, so 0.5 gives 50 samples and a load that
  // changes Gain can change the latency too.
  int32_t GetLatencySamples() override { return static_cast<int32_t>(registry_->GetNormalized(1).first * 100); }
  param::Registry* GetParameters() override { return registry_.get(); }
  int32_t GetTailSamples() override { return 0; }
  base::Status Initialize(double, int32_t) override { return base::OkStatus(); }
  void ProcessAudio(vplugin::process::Context&) override {}
  base::Status SetActive(bool) override { return base::OkStatus(); }
  vplugin::FactoryProgramList FactoryPrograms() override {
    return {.ID = 0, .Name = "Fuzz", .ParameterID = 50, .Names = {"one", "two"}, .DefaultIndex = 0};
  }
  void ApplyFactoryProgram(int32_t) override {}
  void SetLatencyChangeNotifier(std::function<void()> notify) override { notify_ = std::move(notify); }

 private:
  bus::Configuration buses_ = bus::Stereo();
  std::unique_ptr<param::Registry> registry_ = param::NewRegistry();
  std::function<void()> notify_;
};

// The same with custom component state and editor state of its own; the
// custom loader reads at most 16 bytes of its block.
class CustomFuzzProcessor : public FuzzProcessor,
                            public vplugin::StatefulProcessor,
                            public vplugin::EditorStateProvider {
 public:
  base::Status LoadCustomState(base::Reader& reader) override {
    uint8_t buf[16];
    // One read only, which may return fewer than 16 bytes. Anything beyond that stays unread in
    // the block, so the code around this loader has to cope with a partly consumed reader.
    auto got = reader.Read(buf);
    if (!got && !got.error().Is(base::ErrEOF)) return base::Unexpected(got.error());
    // End of data counts as an empty block. Another error returns earlier and leaves the previous
    // custom_ in place.
    custom_.assign(buf, buf + (got ? *got : 0));
    return base::OkStatus();
  }
  base::Status SaveCustomState(base::Writer& writer) override { return writer.Write(custom_); }
  base::Status LoadEditorState(base::Reader& reader) override {
    // Cleared first so that a load replaces the old state; an error midway leaves the part read so
    // far.
    editor_.clear();
    uint8_t buf[64];
    for (;;) {
      auto got = reader.Read(buf);
      // The loop ends through this line alone: end of data is success, and other errors are passed
      // on.
      if (!got) return got.error().Is(base::ErrEOF) ? base::OkStatus() : base::Unexpected(got.error());
      editor_.insert(editor_.end(), buf, buf + *got);
    }
  }
  base::Status SaveEditorState(base::Writer& writer) override { return writer.Write(editor_); }

 private:
  std::vector<uint8_t> custom_;
  std::vector<uint8_t> editor_;
};

template <class P>
class FuzzPlugin : public vplugin::Plugin {
 public:
  // The id doubles as the name, and each instance needs its own so that the two classes can be
  // registered side by side.
  explicit FuzzPlugin(std::string id) : id_(std::move(id)) {}
  std::unique_ptr<vplugin::Processor> CreateProcessor() const override { return std::make_unique<P>(); }
  velmor::framework::plugin::Info GetInfo() const override {
    return {.ID = id_, .Name = id_, .Version = "1.0.0", .Vendor = "Velmor", .Category = "Fx"};
  }

 private:
  std::string id_;
};

// Static storage, since Register shares both objects through pointers that do not own them.
const FuzzPlugin<FuzzProcessor> kPlain("velmor.fuzz.plain");
const FuzzPlugin<CustomFuzzProcessor> kCustom("velmor.fuzz.custom");

// A host stream over the input that hands out at most `piece` bytes per read.
struct PieceStream {
  const Steinberg_IBStreamVtbl* lpVtbl;
  const uint8_t* data;
  int64_t size;
  int64_t pos;
  int32_t piece;
  bool seekable;
};

PieceStream* piece(void* self) { return static_cast<PieceStream*>(self); }

tresult psQuery(void*, const TUID, void** obj) noexcept {
  if (obj != nullptr) *obj = nullptr;
  return kNoInterface;
}
uint32_t psRef(void*) noexcept { return 1; }
tresult psRead(void* self, void* buffer, int32_t n, int32_t* got) noexcept {
  PieceStream* s = piece(self);
  // The smallest of the request, the rest and the piece size wins. With 10 bytes left, a piece of
  // 38 and a request for 64, the caller gets 10.
  int64_t count = std::min<int64_t>({int64_t{n}, s->size - s->pos, int64_t{s->piece}});
  // A negative request would otherwise move pos backwards.
  if (count < 0) count = 0;
  if (count > 0) std::memcpy(buffer, s->data + s->pos, static_cast<size_t>(count));
  s->pos += count;
  if (got != nullptr) *got = static_cast<int32_t>(count);
  // The end of the stream is reported as success with a count of 0, so a reader has to look at the
  // count and not at the result.
  return kResultOk;
}
tresult psWrite(void*, void*, int32_t, int32_t*) noexcept { return kNotImplemented; }
tresult psSeek(void* self, int64_t pos, int32_t mode, int64_t* result) noexcept {
  PieceStream* s = piece(self);
  if (!s->seekable) return kNotImplemented;
  int64_t target = mode == kIBSeekSet ? pos : mode == kIBSeekCur ? s->pos + pos : s->size + pos;
  // The checks come before pos is changed, so a refused seek leaves the position as it was. An
  // unknown mode is computed like a seek from the end but rejected here. Seeking exactly to size
  // is allowed.
  if (mode < 0 || mode > 2 || target < 0 || target > s->size) return kInvalidArgument;
  s->pos = target;
  if (result != nullptr) *result = target;
  return kResultOk;
}
tresult psTell(void* self, int64_t* pos) noexcept {
  PieceStream* s = piece(self);
  // Without seeking the position is withheld as well, so a loader cannot measure the stream and
  // has to read it through.
  if (!s->seekable) return kNotImplemented;
  *pos = s->pos;
  return kResultOk;
}
// psRef stands for both addRef and release, so the stream on the stack is not freed by its users.
const Steinberg_IBStreamVtbl kPieceVtbl = {psQuery, psRef, psRef, psRead, psWrite, psSeek, psTell};

bool Register() {
  // The empty deleters keep shared_ptr from deleting static objects.
  auto plain = std::shared_ptr<const vplugin::Plugin>(&kPlain, [](const vplugin::Plugin*) {});
  auto custom = std::shared_ptr<const vplugin::Plugin>(&kCustom, [](const vplugin::Plugin*) {});
  return vplugin::RegisterClasses({plain, custom}).has_value();
}

const IID& ComponentIID() { return Steinberg_Vst_IComponent_iid; }
const char* Raw(const IID& iid) { return reinterpret_cast<const char*>(iid.data()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = Register();
  if (!registered || size == 0) return 0;
  // Control 0x2B, for example, selects the custom class, entry 1 (setComponentState), a seekable
  // stream and pieces of 75 bytes.
  const uint8_t control = data[0];
  // The cast gives both branches the common base type; the two template instances are otherwise
  // unrelated.
  const auto* plugin = (control & 1) != 0 ? static_cast<const vplugin::Plugin*>(&kCustom) : &kPlain;
  const int entry = (control >> 1) & 3;
  const bool seekable = (control & 8) != 0;
  // Ranges from 1, which makes each read a single byte, to 556. It cannot be 0, which would look
  // like the end of the stream.
  const int32_t pieceSize = 1 + (control >> 4) * 37;

  auto* factory = static_cast<Steinberg_IPluginFactory*>(GetPluginFactory());
  if (factory == nullptr) return 0;
  const auto cid = plugin->GetInfo().UID();
  void* obj = nullptr;
  if (factory->lpVtbl->createInstance(factory, reinterpret_cast<const char*>(cid.data()), Raw(ComponentIID()),
                                      &obj) != kResultOk) {
    __builtin_trap();
  }
  auto* component = static_cast<Steinberg_Vst_IComponent*>(obj);
  void* ctrl = nullptr;
  // The controller comes from the component itself, so both pointers lead to one instance and
  // share its state.
  if (component->lpVtbl->queryInterface(component, Raw(Steinberg_Vst_IEditController_iid), &ctrl) != kResultOk) {
    __builtin_trap();
  }
  auto* controller = static_cast<Steinberg_Vst_IEditController*>(ctrl);
  component->lpVtbl->initialize(component, nullptr);

  // A one-byte input leaves an empty stream, which is a case worth loading too.
  PieceStream stream{&kPieceVtbl, data + 1, static_cast<int64_t>(size - 1), 0, pieceSize, seekable};
  auto* host = reinterpret_cast<Steinberg_IBStream*>(&stream);
  // Results are ignored because a loader may well refuse arbitrary bytes.
  switch (entry) {
    case 0: component->lpVtbl->setState(component, host); break;
    case 1: controller->lpVtbl->setComponentState(controller, host); break;
    case 2: controller->lpVtbl->setState(controller, host); break;
    default:
      component->lpVtbl->setState(component, host);
      // Rewinds by setting the field, which works for streams that refuse to seek, so both loaders
      // see the same bytes.
      stream.pos = 0;
      controller->lpVtbl->setState(controller, host);
      break;
  }

  // The instance still answers and its own state reads back.
  VmMemoryStream* saved = vmMemStreamNew(true);
  if (saved == nullptr) __builtin_trap();
  auto* savedStream = reinterpret_cast<Steinberg_IBStream*>(saved);
  // Saving must work whatever the load did, even after one that failed halfway.
  if (component->lpVtbl->getState(component, savedStream) != kResultOk) __builtin_trap();
  // Saving has advanced the position, so without this the reload would start after the data.
  saved->pos = 0;
  if (component->lpVtbl->setState(component, savedStream) != kResultOk) __builtin_trap();
  saved->lpVtbl->release(saved);
  for (int32_t i = 0; i < controller->lpVtbl->getParameterCount(controller); ++i) {
    Steinberg_Vst_ParameterInfo info{};
    controller->lpVtbl->getParameterInfo(controller, i, &info);
    const double v = controller->lpVtbl->getParamNormalized(controller, info.id);
    // The negated form also catches NaN, which a damaged state could have brought in.
    if (!(v >= 0.0 && v <= 1.0)) __builtin_trap();
  }

  // Terminate comes before the releases, while the references still keep the instance alive.
  component->lpVtbl->terminate(component);
  controller->lpVtbl->release(controller);
  component->lpVtbl->release(component);
  factory->lpVtbl->release(factory);
  return 0;
}
