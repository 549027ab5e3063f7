#include "velmor/pkg/plugin/view.h"

#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>

#include "base/fault.h"
#include "base/format.h"
#include "velmor/pkg/plugin/component.h"
#include "velmor/pkg/plugin/panic.h"
#include "velmor/pkg/vst3/stream.h"

namespace velmor::plugin {

namespace {

constexpr int64_t kMaxEdge = std::numeric_limits<int32_t>::max();

// The process-wide handle registry. Handles are given out from 1 and never
// reused.
struct handleRegistry {
  using Object = std::variant<std::shared_ptr<editorViewBridge>, std::shared_ptr<std::function<void()>>>;

  std::mutex mu;
  uintptr_t next = 1;
  std::unordered_map<uintptr_t, Object> objects;

  uintptr_t add(Object object) {
    std::lock_guard lock(mu);
    const uintptr_t handle = next++;
    objects.emplace(handle, std::move(object));
    return handle;
  }

  template <class T>
  std::shared_ptr<T> find(uintptr_t handle) {
    std::lock_guard lock(mu);
    auto it = objects.find(handle);
    if (it != objects.end()) {
      if (auto* found = std::get_if<std::shared_ptr<T>>(&it->second)) return *found;
    }
    return nullptr;
  }

  // remove(handle): the object leaves the registry; it is dropped by the
  // caller, outside the lock (dropping a view state may call its editor).
  Object remove(uintptr_t handle) {
    std::lock_guard lock(mu);
    auto it = objects.find(handle);
    if (it == objects.end()) return Object{};
    Object taken = std::move(it->second);
    objects.erase(it);
    return taken;
  }
};

// The registry is made on first use and freed with the module's other
// statics when the module is unloaded; by then the host has released every
// view and timer. One that still holds objects at that point (a host that
// exits without releasing its views) is kept, objects included: dropping a
// view state would run its editor during the process's exit.
class handleRegistryOwner {
 public:
  handleRegistry& get() { return *registry_; }
  ~handleRegistryOwner() {
    bool empty = false;
    {
      std::lock_guard lock(registry_->mu);
      empty = registry_->objects.empty();
    }
    if (empty) delete registry_;
  }

 private:
  handleRegistry* registry_ = new handleRegistry;
};

handleRegistry& handles() {
  static handleRegistryOwner owner;
  return owner.get();
}

}  // namespace

uintptr_t registerView(std::shared_ptr<editorViewBridge> state) { return handles().add(std::move(state)); }

uintptr_t registerTick(std::shared_ptr<std::function<void()>> tick) { return handles().add(std::move(tick)); }

std::shared_ptr<editorViewBridge> lookupView(uintptr_t handle) {
  auto found = handles().find<editorViewBridge>(handle);
  if (found == nullptr) base::Panicf("velmor: no view for handle %d", handle);
  return found;
}

std::shared_ptr<std::function<void()>> lookupTick(uintptr_t handle) {
  auto found = handles().find<std::function<void()>>(handle);
  if (found == nullptr) base::Panicf("velmor: no timer for handle %d", handle);
  return found;
}

void deleteHandle(uintptr_t handle) {
  handleRegistry::Object taken = handles().remove(handle);
  (void)taken;  // dropped here, outside the registry's lock
}

uint64_t timerMilliseconds(std::chrono::nanoseconds interval) {
  const auto ns = static_cast<uint64_t>(interval.count());
  return ns / 1000000 + (ns % 1000000 != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// editorViewBridge

editorViewBridge::~editorViewBridge() {
  recoverPanic("VmPlugViewDestroy", [&] {
    stopTimers();
    // A view released while its editor was attaching or attached (from
    // inside one of the editor's own calls) still closes the editor.
    if (view != nullptr && attachment == editorAttachment::kAttached) view->Remove();
    view.reset();
  });
}

void editorViewBridge::trace(std::string_view method) const {
  if (componentImpl* impl = implOf(component)) impl->trace(method);
}

bool editorViewBridge::attach(EditorPlatform platform, uintptr_t parent) {
  trace("IPlugView.attached");
  if (attachment != editorAttachment::kDetached || !view->SupportsPlatform(platform)) return false;
  attachment = editorAttachment::kAttaching;
  if (auto st = view->Attach(platform, parent); !st) {
    stopTimers();
    attachment = editorAttachment::kDetached;
    return false;
  }
  attachment = editorAttachment::kAttached;
  return true;
}

bool editorViewBridge::remove() {
  trace("IPlugView.removed");
  if (attachment != editorAttachment::kAttached) return false;
  attachment = editorAttachment::kRemoving;
  stopTimers();
  view->Remove();
  attachment = editorAttachment::kDetached;
  return true;
}

void editorViewBridge::stopTimers() {
  while (!timers.empty()) {
    std::shared_ptr<editorTimer> timer = std::move(timers.back());
    timers.pop_back();
    timer->stop();
  }
}

base::Status editorViewBridge::requestResize(EditorSize size) {
  if (native == nullptr) return base::Unexpected(vst3::ErrNotImplemented);
  if (size.Width <= 0 || size.Height <= 0 || int64_t{rect.left} + size.Width > kMaxEdge ||
      int64_t{rect.top} + size.Height > kMaxEdge) {
    return base::Unexpected(vst3::ErrInvalidArgument);
  }
  vst3::Steinberg_ViewRect wanted{rect.left, rect.top, rect.left + size.Width, rect.top + size.Height};
  const vst3::tresult answer = cbridge::requestPlugViewResize(native, &wanted);
  if (answer != vst3::kResultOk) return base::Unexpected(base::Errorf("host resizeView returned %d", answer));
  return base::OkStatus();
}

std::expected<StopTimerFunc, base::Error> editorViewBridge::startTimer(std::chrono::nanoseconds interval,
                                                                       std::function<void()> tick) {
  if (!tick || interval.count() <= 0) return base::Unexpected(vst3::ErrInvalidArgument);
  if (native == nullptr ||
      (attachment != editorAttachment::kAttaching && attachment != editorAttachment::kAttached)) {
    return base::Unexpected(vst3::ErrNotImplemented);
  }
  const uintptr_t handle = registerTick(std::make_shared<std::function<void()>>(std::move(tick)));
  cbridge::PlugViewTimer* hostTimer = cbridge::startPlugViewTimer(native, handle, timerMilliseconds(interval));
  if (hostTimer == nullptr) {
    deleteHandle(handle);
    return base::Unexpected(vst3::ErrNotImplemented);
  }
  auto timer = std::make_shared<editorTimer>();
  timer->stop = [hostTimer, handle] {
    cbridge::stopPlugViewTimer(hostTimer);
    deleteHandle(handle);
  };
  timers.push_back(timer);
  // The stop function stops the timer only while the view still runs it:
  // a second call, or one after stopTimers, does nothing.
  return StopTimerFunc([self = weak_from_this(), weak = std::weak_ptr<editorTimer>(timer)] {
    std::shared_ptr<editorViewBridge> bridge = self.lock();
    std::shared_ptr<editorTimer> running = weak.lock();
    if (bridge == nullptr || running == nullptr) return;
    for (auto it = bridge->timers.begin(); it != bridge->timers.end(); ++it) {
      if (*it == running) {
        bridge->timers.erase(it);
        running->stop();
        return;
      }
    }
  });
}

}  // namespace velmor::plugin
