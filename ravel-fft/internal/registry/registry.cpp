#include "ravel-fft/internal/registry/registry.h"

#include <algorithm>
#include <utility>

namespace ravel::fft::registry {

std::string_view String(SIMDLevel level) {
  switch (level) {
    case SIMDLevel::kGeneric:
      return "generic";
    case SIMDLevel::kSSE2:
      return "sse2";
    case SIMDLevel::kSSE3:
      return "sse3";
    case SIMDLevel::kAVX2:
      return "avx2";
    case SIMDLevel::kAVX512:
      return "avx512";
    case SIMDLevel::kNEON:
      return "neon";
  }
  return "unknown";
}

std::string_view String(KernelType type) {
  switch (type) {
    case KernelType::kCore:
      return "core";
    case KernelType::kDIT:
      return "dit";
  }
  return "unknown";
}

bool SupportsLevel(SIMDLevel level, const cpu::Features& features) {
  if (level == SIMDLevel::kGeneric) return true;
  if (features.ForceGeneric) return false;
  switch (level) {
    case SIMDLevel::kGeneric:
      return true;
    case SIMDLevel::kSSE2:
      return features.HasSSE2;
    case SIMDLevel::kSSE3:
      return features.HasSSE3;
    case SIMDLevel::kAVX2:
      // The AVX2 routines use fused multiply-add as well.
      return features.HasAVX2 && features.HasFMA;
    case SIMDLevel::kAVX512:
      return features.HasAVX512;
    case SIMDLevel::kNEON:
      return features.HasNEON;
  }
  return false;
}

// Map: size -> that size's ordered rows, kept sorted by size so that a lookup
// is a binary search over a flat array. The rows are shared between maps.
template <Complex T>
struct CodeletRegistry<T>::Map {
  std::vector<std::pair<std::int64_t, const Rows*>> sizes;

  const Rows* Find(std::int64_t size) const {
    auto it = std::lower_bound(
        sizes.begin(), sizes.end(), size,
        [](const auto& entry, std::int64_t s) { return entry.first < s; });
    if (it == sizes.end() || it->first != size) return nullptr;
    return it->second;
  }
};

template <Complex T>
CodeletRegistry<T>::CodeletRegistry() {
  auto empty = std::make_unique<const Map>();
  published_.store(empty.get(), std::memory_order_release);
  maps_.push_back(std::move(empty));
}

template <Complex T>
CodeletRegistry<T>::~CodeletRegistry() = default;

template <Complex T>
void CodeletRegistry<T>::Register(CodeletEntry<T> entry) {
  std::lock_guard<std::mutex> lock(mu_);
  const Map* current = published_.load(std::memory_order_acquire);

  // The size's new list: the old rows in their order, then the new row, then
  // a stable sort by rank and priority (both descending).
  auto rows = std::make_unique<Rows>();
  const Rows* old = current->Find(entry.Size);
  if (old != nullptr) {
    rows->reserve(old->size() + 1);
    rows->insert(rows->end(), old->begin(), old->end());
  }
  const std::int64_t size = entry.Size;
  rows->push_back(std::move(entry));
  std::stable_sort(rows->begin(), rows->end(),
                   [](const CodeletEntry<T>& a, const CodeletEntry<T>& b) {
                     const int ra = a.rank();
                     const int rb = b.rank();
                     if (ra != rb) return ra > rb;
                     return a.Priority > b.Priority;
                   });

  // The new map: every other size shares its list with the old map.
  auto next = std::make_unique<Map>();
  next->sizes = current->sizes;
  auto it = std::lower_bound(
      next->sizes.begin(), next->sizes.end(), size,
      [](const auto& e, std::int64_t s) { return e.first < s; });
  if (it != next->sizes.end() && it->first == size) {
    it->second = rows.get();
  } else {
    next->sizes.insert(it, {size, rows.get()});
  }

  rows_.push_back(std::move(rows));
  const Map* published = next.get();
  maps_.push_back(std::move(next));
  published_.store(published, std::memory_order_release);
}

template <Complex T>
const CodeletEntry<T>* CodeletRegistry<T>::Lookup(
    std::int64_t size, const cpu::Features& features) const {
  const Map* map = published_.load(std::memory_order_acquire);
  const Rows* rows = map->Find(size);
  if (rows == nullptr) return nullptr;
  for (const CodeletEntry<T>& row : *rows) {
    if (row.Priority < 0) continue;
    if (SupportsLevel(row.SIMDLevel, features)) return &row;
  }
  return nullptr;
}

template <Complex T>
std::span<const CodeletEntry<T>> CodeletRegistry<T>::List(
    std::int64_t size) const {
  const Map* map = published_.load(std::memory_order_acquire);
  const Rows* rows = map->Find(size);
  if (rows == nullptr) return {};
  return {rows->data(), rows->size()};
}

template class CodeletRegistry<Complex64>;
template class CodeletRegistry<Complex128>;

CodeletRegistry<Complex64>& Registry64() {
  static CodeletRegistry<Complex64> registry;
  return registry;
}

CodeletRegistry<Complex128>& Registry128() {
  static CodeletRegistry<Complex128> registry;
  return registry;
}

}  // namespace ravel::fft::registry
