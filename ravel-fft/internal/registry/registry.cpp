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
      // The AVX-512 routines use AVX2 and fused multiply-add as well.
      return features.HasAVX512 && features.HasAVX2 && features.HasFMA;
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
  RegisterTable(std::span<const CodeletEntry<T>>(&entry, 1));
}

template <Complex T>
void CodeletRegistry<T>::RegisterTable(std::span<const CodeletEntry<T>> entries) {
  if (entries.empty()) return;
  std::lock_guard<std::mutex> lock(mu_);
  const Map* current = published_.load(std::memory_order_acquire);

  // The new map: every size the table does not touch shares its list with
  // the old map. A touched size gets one new list: the old rows in their
  // order, then each new row appended and placed by a stable sort by rank
  // and priority (both descending), which keeps registration order on ties.
  auto next = std::make_unique<Map>();
  next->sizes = current->sizes;
  std::vector<std::pair<std::int64_t, Rows*>> touched;
  for (const CodeletEntry<T>& entry : entries) {
    const std::int64_t size = entry.Size;
    Rows* rows = nullptr;
    for (auto& [s, r] : touched) {
      if (s == size) rows = r;
    }
    if (rows == nullptr) {
      auto fresh = std::make_unique<Rows>();
      if (const Rows* old = current->Find(size); old != nullptr) {
        fresh->reserve(old->size() + 1);
        fresh->insert(fresh->end(), old->begin(), old->end());
      }
      rows = fresh.get();
      touched.emplace_back(size, rows);
      rows_.push_back(std::move(fresh));
      auto it = std::lower_bound(
          next->sizes.begin(), next->sizes.end(), size,
          [](const auto& e, std::int64_t s) { return e.first < s; });
      if (it != next->sizes.end() && it->first == size) {
        it->second = rows;
      } else {
        next->sizes.insert(it, {size, rows});
      }
    }
    rows->push_back(entry);
    std::stable_sort(rows->begin(), rows->end(),
                     [](const CodeletEntry<T>& a, const CodeletEntry<T>& b) {
                       const int ra = a.rank();
                       const int rb = b.rank();
                       if (ra != rb) return ra > rb;
                       return a.Priority > b.Priority;
                     });
  }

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

namespace {

// Both process registries, created together and filled before either is
// handed out (the function-local static makes concurrent first callers
// wait for the fill).
struct ProcessRegistries {
  CodeletRegistry<Complex64> r64;
  CodeletRegistry<Complex128> r128;
  ProcessRegistries() { fillCodeletRegistries(r64, r128); }
};

ProcessRegistries& processRegistries() {
  static ProcessRegistries registries;
  return registries;
}

}  // namespace

CodeletRegistry<Complex64>& Registry64() { return processRegistries().r64; }

CodeletRegistry<Complex128>& Registry128() { return processRegistries().r128; }

}  // namespace ravel::fft::registry
