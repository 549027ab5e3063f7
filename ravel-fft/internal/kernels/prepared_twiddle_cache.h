// File: ravel-fft/internal/kernels/prepared_twiddle_cache.h
//
// The process-wide cache of prepared twiddle tables: codelet rows that carry
// their own table layout (a TwiddleSize and a PrepareTwiddle function in
// their CodeletEntry) get one table per (length, direction, row signature),
// built on first request and kept for the life of the module. Plans prepare
// their own tables; this cache serves callers that run registry rows without
// a plan of their own (the mixed-radix engine's leaf codelets).
//
//   std::span<const Complex64> table = kernels::GetPreparedTwiddle64(row, n, inverse);
//   if (table.empty()) { ... use the plain n-point table instead ... }
//
// Rows with different signatures get separate tables even when they share a
// preparation function. Each precision has its own cache; the precision is
// not part of the key.
//
// Thread safety: any thread may call at any time. A hit takes no lock and
// allocates nothing (memory/grow_only_map.h). A miss prepares the table
// without a lock and stores it under the cache's mutex unless another caller
// stored one first; every caller gets the first stored table (same storage). Stored tables are never
// replaced, changed or freed while the module lives, and are read-only for
// their users.
#ifndef RAVEL_FFT_INTERNAL_KERNELS_PREPARED_TWIDDLE_CACHE_H_
#define RAVEL_FFT_INTERNAL_KERNELS_PREPARED_TWIDDLE_CACHE_H_

#include <cstdint>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/memory/grow_only_map.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::fft::kernels {

using fftypes::Complex;
using fftypes::Complex128;
using fftypes::Complex64;

// preparedTwiddleKey: the transform length, the direction the table was
// prepared for, and the codelet row's Signature.
struct preparedTwiddleKey {
  std::int64_t size = 0;
  bool inverse = false;
  std::string signature;

  bool operator==(const preparedTwiddleKey&) const = default;
};

// preparedTwiddleEntry<T>: a stored table. backing owns the storage; data is
// the view of TwiddleSize(n) elements that callers receive.
template <Complex T>
struct preparedTwiddleEntry {
  std::span<const T> data;
  memory::AlignedBuffer<T> backing;
};

// preparedTwiddleAllocFunc<T>: makes the storage of a table of `length`
// elements (memory::AllocAlignedComplex64 / AllocAlignedComplex128 give a
// 64-byte aligned first element).
template <Complex T>
using preparedTwiddleAllocFunc = memory::AlignedBuffer<T> (*)(std::int64_t length);

// preparedTwiddleCache<T>: one cache. A default-constructed cache is empty and
// ready. Neither copyable nor movable.
template <Complex T>
class preparedTwiddleCache {
 public:
  preparedTwiddleCache() = default;
  preparedTwiddleCache(const preparedTwiddleCache&) = delete;
  preparedTwiddleCache& operator=(const preparedTwiddleCache&) = delete;

  // get(n, inverse, signature, twiddleSize, prepare, alloc): the stored table
  // for (n, inverse, signature); on a miss a table of twiddleSize(n) elements
  // is made by alloc, filled by prepare(n, inverse, table) and stored unless
  // another caller stored one first (the stored one is returned either way).
  // Empty, with nothing stored, when twiddleSize, prepare or alloc is absent
  // or twiddleSize(n) is 0 or less (the next call asks twiddleSize again).
  std::span<const T> get(std::int64_t n, bool inverse, std::string_view signature,
                         registry::TwiddleSizeFunc twiddleSize,
                         registry::PrepareTwiddleFunc<T> prepare,
                         preparedTwiddleAllocFunc<T> alloc);

 private:
  // keyView: a lookup key that borrows its signature, so that a hit needs
  // no string of its own.
  struct keyView {
    std::int64_t size;
    bool inverse;
    std::string_view signature;

    friend bool operator==(const preparedTwiddleKey& k, const keyView& v) {
      return k.size == v.size && k.inverse == v.inverse && k.signature == v.signature;
    }
  };
  struct keyHash {
    static std::size_t of(std::int64_t size, bool inverse, std::string_view signature) {
      const std::size_t h = std::hash<std::string_view>{}(signature);
      return (h * 31 + std::hash<std::int64_t>{}(size)) * 2 + (inverse ? 1 : 0);
    }
    std::size_t operator()(const preparedTwiddleKey& k) const {
      return of(k.size, k.inverse, k.signature);
    }
    std::size_t operator()(const keyView& k) const { return of(k.size, k.inverse, k.signature); }
  };

  memory::GrowOnlyMap<preparedTwiddleKey, preparedTwiddleEntry<T>, keyHash> m_;
};

extern template class preparedTwiddleCache<Complex64>;
extern template class preparedTwiddleCache<Complex128>;

// preparedTwiddleCache64(), preparedTwiddleCache128(): the two process-wide
// caches, created empty on first use.
preparedTwiddleCache<Complex64>& preparedTwiddleCache64();
preparedTwiddleCache<Complex128>& preparedTwiddleCache128();

// GetPreparedTwiddle64(entry, n, inverse): the prepared table of a
// single-precision row for n and a direction, from preparedTwiddleCache64()
// with the row's Signature, TwiddleSize and PrepareTwiddle and 64-byte
// aligned storage; empty when the row has no prepared table for n (the caller
// then uses an ordinary twiddle table).
std::span<const Complex64> GetPreparedTwiddle64(const registry::CodeletEntry64& entry,
                                                std::int64_t n, bool inverse);

// GetPreparedTwiddle128(entry, n, inverse): the same for double precision.
std::span<const Complex128> GetPreparedTwiddle128(const registry::CodeletEntry128& entry,
                                                  std::int64_t n, bool inverse);

// GetPreparedTwiddle<T>: GetPreparedTwiddle64 or GetPreparedTwiddle128 by
// element type.
template <Complex T>
std::span<const T> GetPreparedTwiddle(const registry::CodeletEntry<T>& entry, std::int64_t n,
                                      bool inverse) {
  if constexpr (std::same_as<T, Complex64>) {
    return GetPreparedTwiddle64(entry, n, inverse);
  } else {
    return GetPreparedTwiddle128(entry, n, inverse);
  }
}

}  // namespace ravel::fft::kernels

#endif  // RAVEL_FFT_INTERNAL_KERNELS_PREPARED_TWIDDLE_CACHE_H_
