// The module flag and the one plug-in factory object.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "velmor/pkg/plugin/cbridge/cbridge.h"
#include "velmor/pkg/plugin/entries.h"

namespace velmor::plugin::cbridge {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)

namespace {

constinit std::atomic<int32_t> moduleFlag{0};

// globalFactory: the live factory object or null. factoryMu serialises its
// creation and its last release, so GetPluginFactory never hands out an
// object whose last release is freeing it, and never makes a second one
// while one lives.
constinit std::mutex factoryMu;
constinit PluginFactory* globalFactory = nullptr;  // guarded by factoryMu

PluginFactory* self(void* p) { return static_cast<PluginFactory*>(p); }

tresult factoryQueryInterface(void* p, const TUID iid, void** obj) noexcept {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (p == nullptr || iid == nullptr) return kInvalidArgument;
  if (SameIID(iid, Steinberg_FUnknown_iid) || SameIID(iid, Steinberg_IPluginFactory_iid)) {
    self(p)->refCount.fetch_add(1);
    *obj = p;
    return kResultOk;
  }
  return kNoInterface;
}

uint32_t factoryAddRef(void* p) noexcept {
  if (p == nullptr) return 0;
  return static_cast<uint32_t>(self(p)->refCount.fetch_add(1) + 1);
}

uint32_t factoryRelease(void* p) noexcept {
  if (p == nullptr) return 0;
  PluginFactory* factory = self(p);
  std::lock_guard lock(factoryMu);
  const int32_t left = factory->refCount.fetch_sub(1) - 1;
  if (left == 0) {
    if (globalFactory == factory) globalFactory = nullptr;
    delete factory;
  }
  return static_cast<uint32_t>(left);
}

tresult factoryGetFactoryInfo(void*, Steinberg_PFactoryInfo* info) noexcept {
  // A null record is refused rather than dereferenced.
  if (info == nullptr) return kInvalidArgument;
  VmGetFactoryInfo(info->vendor, info->url, info->email, &info->flags);
  return kResultOk;
}

int32_t factoryCountClasses(void*) noexcept { return VmCountClasses(); }

tresult factoryGetClassInfo(void*, int32_t index, Steinberg_PClassInfo* info) noexcept {
  if (info == nullptr) return kInvalidArgument;
  std::memset(info, 0, sizeof *info);
  return VmGetClassInfo(index, info->cid, &info->cardinality, info->category, info->name);
}

tresult factoryCreateInstance(void*, FIDString cid, FIDString iid, void** obj) noexcept {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (cid == nullptr || iid == nullptr) return kInvalidArgument;
  auto* instance = static_cast<Steinberg_FUnknown*>(VmCreateInstance(cid));
  if (instance == nullptr) return kNoInterface;
  const tresult answer = instance->lpVtbl->queryInterface(instance, iid, obj);
  // Drops the creation's reference: on success the host keeps the one taken
  // by queryInterface; on failure this is the final release.
  instance->lpVtbl->release(instance);
  if (answer != kResultOk) {
    *obj = nullptr;
    return kNoInterface;
  }
  return kResultOk;
}

constinit const Steinberg_IPluginFactoryVtbl kFactoryVtbl = {
    factoryQueryInterface, factoryAddRef,       factoryRelease,        factoryGetFactoryInfo,
    factoryCountClasses,   factoryGetClassInfo, factoryCreateInstance,
};

}  // namespace

int32_t velmorModuleEntry() noexcept {
  int32_t expected = 0;
  moduleFlag.compare_exchange_strong(expected, 1);
  return 1;
}

int32_t velmorModuleExit() noexcept {
  moduleFlag.store(0);
  return 1;
}

int32_t moduleInitialized() noexcept { return moduleFlag.load(); }

Steinberg_IPluginFactory* velmorGetPluginFactory() noexcept {
  std::lock_guard lock(factoryMu);
  if (globalFactory != nullptr) {
    globalFactory->refCount.fetch_add(1);
    return reinterpret_cast<Steinberg_IPluginFactory*>(globalFactory);
  }
  auto* factory = new (std::nothrow) PluginFactory{&kFactoryVtbl, {}};
  if (factory == nullptr) return nullptr;
  factory->refCount.store(1);
  globalFactory = factory;
  return reinterpret_cast<Steinberg_IPluginFactory*>(factory);
}

}  // namespace velmor::plugin::cbridge
