// Factory entries, instance creation and the final release of an instance.
#include <cstring>
#include <memory>
#include <utility>

#include "base/format.h"
#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/classes.h"
#include "velmor/pkg/plugin/component.h"
#include "velmor/pkg/plugin/entries.h"
#include "velmor/pkg/plugin/panic.h"
#include "velmor/pkg/plugin/programs.h"
#include "velmor/pkg/plugin/table.h"
#include "velmor/pkg/plugin/utf16.h"

namespace velmor::plugin {

// A null pointer skips its field, so a caller can ask for part of the record. The numbers passed
// along are the VST3 factory record's text sizes: 64, 256 and 128.
void VmGetFactoryInfo(char* vendor, char* url, char* email, int32_t* flags) noexcept {
  recoverPanic("VmGetFactoryInfo", [&] {
    const FactoryInfo info = GetFactoryInfo();
    if (vendor != nullptr) putCString(vendor, 64, info.Vendor);
    if (url != nullptr) putCString(url, 256, info.URL);
    if (email != nullptr) putCString(email, 128, info.Email);
    if (flags != nullptr) *flags = vst3::kFactoryFlagUnicode;
  });
}

// Answers 0 both without a class list and after a caught fault, so either one looks like an empty
// factory.
int32_t VmCountClasses() noexcept {
  return recoverPanicResult("VmCountClasses", int32_t{0}, [] {
    const factoryClassList* classes = loadFactoryClasses();
    return classes == nullptr ? 0 : static_cast<int32_t>(classes->size());
  });
}

int32_t VmGetClassInfo(int32_t index, char* cid, int32_t* cardinality, char* category, char* name) noexcept {
  return recoverPanicResult("VmGetClassInfo", int32_t{1}, [&] {
    const factoryClassList* classes = loadFactoryClasses();
    // The null test comes first because size() needs a list. With two classes, indexes 0 and 1
    // pass and 2 answers 1 before an output is written.
    if (classes == nullptr || index < 0 || static_cast<size_t>(index) >= classes->size()) return 1;
    const factoryClass& entry = (*classes)[static_cast<size_t>(index)];
    // Raw bytes without a terminator: cid needs room for all 16.
    if (cid != nullptr) std::memcpy(cid, entry.cid.data(), entry.cid.size());
    if (cardinality != nullptr) *cardinality = vst3::kManyInstances;
    if (category != nullptr) putCString(category, 32, vst3::kVstAudioEffectClass);
    if (name != nullptr) putCString(name, 64, entry.name);
    return 0;
  });
}

// Finds the class, builds processor, component and wrapper in turn, then registers the wrapper to
// get the id that the bridge object is created with. Up to the registration, an early return frees
// what was built through its unique_ptr.
void* VmCreateInstance(const char* cid) noexcept {
  return recoverPanicResult("VmCreateInstance", static_cast<void*>(nullptr), [&]() -> void* {
    const factoryClassList* classes = loadFactoryClasses();
    if (cid == nullptr || classes == nullptr) return nullptr;
    std::array<uint8_t, 16> wanted;
    std::memcpy(wanted.data(), cid, wanted.size());

    std::unique_ptr<Processor> processor;
    for (const factoryClass& entry : *classes) {
      if (entry.cid == wanted) {
        processor = entry.plugin->CreateProcessor();
        break;
      }
    }
    if (processor == nullptr) return nullptr;

    std::unique_ptr<componentImpl> component = newComponent(std::move(processor));
    // Programs are built before a wrapper exists, so an error here ends the call with nothing to
    // unregister.
    if (auto* provider = dynamic_cast<FactoryProgramProvider*>(component->processor.get())) {
      auto programs = newFactoryPrograms(*provider, component->processor->GetParameters());
      if (!programs) {
        logLine(base::Format("velmor: %v\n", programs.error()));
        return nullptr;
      }
      component->programs = std::move(*programs);
    }

    auto wrapper = std::make_unique<componentWrapper>();
    // Taken before the move, which leaves `component` null.
    componentImpl* impl = component.get();
    wrapper->component = std::move(component);
    if (auto* latency = dynamic_cast<LatencyChangeProcessor*>(impl->processor.get())) {
      // The notifier keeps a bare pointer and does not extend the wrapper's life, so it must not
      // be called once the wrapper is gone.
      componentWrapper* w = wrapper.get();
      latency->SetLatencyChangeNotifier([w] { w->notifyLatencyChanged(); });
    }
    impl->wrapper = wrapper.get();

    const uintptr_t id = registerComponent(wrapper.get());
    if (id == 0) return nullptr;
    componentWrapper* registered = wrapper.release();  // the table holds it now
    void* handle = cbridge::createComponent(id);
    if (handle == nullptr) {
      // The owner returned here is dropped at once, which destroys the wrapper with its component
      // and processor.
      unregisterComponent(id);
      return nullptr;
    }
    registered->handle = handle;
    return handle;
  });
}

void VmReleaseComponent(uintptr_t id) noexcept {
  if (id == 0) return;
  // Declared outside the guarded call so that it outlives a fault in Terminate. The wrapper is
  // destroyed when the function ends, after its handler has been released.
  std::unique_ptr<componentWrapper> wrapper;
  recoverPanic("VmReleaseComponent", [&] {
    wrapper = unregisterComponent(id);
    if (wrapper == nullptr || wrapper->component == nullptr) return;
    if (auto st = wrapper->component->Terminate(); !st) {
      logLine(base::Format("velmor: terminate component on final release: %v\n", st.error()));
    }
  });
  if (wrapper == nullptr) return;
  // Also after a fault while terminating, the handler's reference goes back.
  recoverPanic("VmReleaseComponent", [&] { wrapper->releaseComponentHandler(); });
}

}  // namespace velmor::plugin
