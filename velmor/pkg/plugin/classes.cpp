/*
 * Holds the process-wide state behind the plugin factory: the published class list and the vendor
 * information. Registration checks the complete set of plugins before publishing anything, so an
 * error leaves the current list in place. Readers take the list with one atomic load, while the
 * vendor information is copied in and out under its own mutex.
 */
#include "velmor/pkg/plugin/classes.h"

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "base/format.h"

namespace velmor::plugin {

namespace {

constinit std::atomic<const factoryClassList*> factoryClasses{nullptr};

// Every list ever published: lock-free readers may still hold a replaced
// one, so all of them live until the module is unloaded.
struct publishedClassLists {
  std::vector<std::unique_ptr<const factoryClassList>> lists;
  // Runs before the member `lists` is destroyed, so the shared pointer is null by the time the
  // lists are freed.
  ~publishedClassLists() { factoryClasses.store(nullptr); }
};

constinit std::mutex publishedMu;
publishedClassLists& published() {
  static publishedClassLists lists;
  return lists;
}

constinit std::mutex factoryInfoMu;
FactoryInfo& globalFactoryInfo() {
  static FactoryInfo info{
      .Vendor = "Velmor",
      .URL = "https://velmor.example/",
      .Email = "contact@velmor.example",
  };
  return info;
}

}  // namespace

void SetFactoryInfo(FactoryInfo info) {
  std::lock_guard lock(factoryInfoMu);
  globalFactoryInfo() = std::move(info);
}

FactoryInfo GetFactoryInfo() {
  std::lock_guard lock(factoryInfoMu);
  return globalFactoryInfo();
}

base::Status RegisterClasses(std::vector<std::shared_ptr<const Plugin>> plugins) {
  if (plugins.empty()) return base::Unexpected(base::Error::New("register classes: at least one plugin is required"));
  auto list = std::make_unique<factoryClassList>();
  list->reserve(plugins.size());
  std::set<std::array<uint8_t, 16>> seen;
  for (size_t i = 0; i < plugins.size(); ++i) {
    const auto& p = plugins[i];
    if (p == nullptr) return base::Unexpected(base::Errorf("register class %d: plugin is nil", i));
    const framework::plugin::Info info = p->GetInfo();
    if (auto st = info.ValidateUID(); !st) {
      return base::Unexpected(base::Errorf("register class %d: %w", i, st.error()));
    }
    const std::array<uint8_t, 16> cid = info.UID();
    // Compares the derived 16-byte identifiers, not the ID strings, since `cid` is what the list
    // stores for a class.
    if (!seen.insert(cid).second) {
      return base::Unexpected(base::Errorf("register class %d: duplicate class ID for %q", i, info.ID));
    }
    list->push_back(factoryClass{.plugin = p, .cid = cid, .name = info.Name});
  }
  std::lock_guard lock(publishedMu);
  publishedClassLists& lists = published();
  // The release store pairs with the acquire load in `loadFactoryClasses`, so a reader that sees
  // the pointer also sees the filled list. It has to come before the move below, which empties
  // `list`.
  factoryClasses.store(list.get(), std::memory_order_release);
  lists.lists.push_back(std::move(list));
  return base::OkStatus();
}

const factoryClassList* loadFactoryClasses() noexcept {
  return factoryClasses.load(std::memory_order_acquire);
}

}  // namespace velmor::plugin
