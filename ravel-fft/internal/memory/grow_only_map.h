// File: ravel-fft/internal/memory/grow_only_map.h
//
// GrowOnlyMap<Key, Value, Hash>: the map behind the library's process-wide
// table caches (twiddle tables, bit-reversal tables, prepared codelet
// tables). Entries are only ever added: never replaced, changed or removed
// while the map lives, so a reader may keep a pointer to a stored value
// (and to anything the value owns) for the map's life.
//
//   static memory::GrowOnlyMap<std::int64_t, std::vector<int>, std::hash<std::int64_t>> cache;
//   const std::vector<int>* hit = cache.Find(n);
//   if (hit == nullptr) hit = &cache.Insert(n, build(n));   // build outside any lock
//
// Thread safety: any thread may call at any time. Find takes no lock and
// allocates nothing: the buckets are atomic list heads and every node is
// published complete (release store, acquire load) and never changed. Insert
// serialises on a mutex, allocates one node and stores the value unless an
// entry with an equal key is already there; either way it returns the stored
// entry, so the first stored value of a key is the one every caller gets
// (same address). The bucket count is fixed: lookups walk one list, which
// stays short for the few thousand entries a process makes.
#ifndef RAVEL_FFT_INTERNAL_MEMORY_GROW_ONLY_MAP_H_
#define RAVEL_FFT_INTERNAL_MEMORY_GROW_ONLY_MAP_H_

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

namespace ravel::fft::memory {

// GrowOnlyMap: see the file comment. Hash must hash Key and every lookup
// type Q passed to Find to equal values when they compare equal (Key == Q).
template <class Key, class Value, class Hash, std::size_t kBuckets = 1024>
class GrowOnlyMap {
  static_assert(kBuckets > 0 && (kBuckets & (kBuckets - 1)) == 0, "bucket count: a power of two");

 public:
  GrowOnlyMap() = default;
  GrowOnlyMap(const GrowOnlyMap&) = delete;
  GrowOnlyMap& operator=(const GrowOnlyMap&) = delete;
  ~GrowOnlyMap() {
    for (std::atomic<node*>& head : buckets_) {
      for (node* n = head.load(std::memory_order_relaxed); n != nullptr;) {
        node* next = n->next;
        delete n;
        n = next;
      }
    }
  }

  // Find(key): the stored value whose key equals key, or nullptr.
  template <class Q>
  const Value* Find(const Q& key) const {
    for (const node* n = bucket(Hash{}(key)).load(std::memory_order_acquire); n != nullptr;
         n = n->next) {
      if (n->key == key) return &n->value;
    }
    return nullptr;
  }

  // Insert(key, value): the stored value of key: value, when no entry was
  // there (it is stored), else the entry stored first (value is dropped).
  const Value& Insert(Key key, Value value) {
    std::lock_guard<std::mutex> lock(mu_);
    std::atomic<node*>& head = bucket(Hash{}(key));
    node* const first = head.load(std::memory_order_relaxed);
    for (const node* n = first; n != nullptr; n = n->next) {
      if (n->key == key) return n->value;
    }
    node* const fresh = new node{std::move(key), std::move(value), first};
    head.store(fresh, std::memory_order_release);
    return fresh->value;
  }

 private:
  struct node {
    const Key key;
    const Value value;
    node* const next;
  };

  // index(hash): the bucket of a hash, from its bits mixed by a
  // multiplication (plain hashes of lengths would crowd the powers of two
  // into one bucket).
  static std::size_t index(std::size_t hash) {
    constexpr int kBits = std::countr_zero(kBuckets);
    if constexpr (kBits == 0) {
      return 0;
    } else {
      return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >>
                                      (64 - kBits));
    }
  }
  std::atomic<node*>& bucket(std::size_t hash) { return buckets_[index(hash)]; }
  const std::atomic<node*>& bucket(std::size_t hash) const { return buckets_[index(hash)]; }

  std::array<std::atomic<node*>, kBuckets> buckets_{};
  std::mutex mu_;  // serialises Insert
};

}  // namespace ravel::fft::memory

#endif  // RAVEL_FFT_INTERNAL_MEMORY_GROW_ONLY_MAP_H_
