/*
 * Finds a prepared twiddle table by length, direction and signature, and on a miss sizes,
 * allocates, fills and inserts one. The two free functions at the end unpack a registry row into
 * the arguments of get on the process-wide cache of their precision. The refusals all come before
 * the insert, so an empty span from them leaves the map unchanged and a later call can still
 * succeed.
 */
#include "ravel-fft/internal/kernels/prepared_twiddle_cache.h"

#include <utility>

namespace ravel::fft::kernels {

template <Complex T>
std::span<const T> preparedTwiddleCache<T>::get(std::int64_t n, bool inverse,
                                                 std::string_view signature,
                                                 registry::TwiddleSizeFunc twiddleSize,
                                                 registry::PrepareTwiddleFunc<T> prepare,
                                                 preparedTwiddleAllocFunc<T> alloc) {
  if (twiddleSize == nullptr || prepare == nullptr || alloc == nullptr) return {};
  if (const preparedTwiddleEntry<T>* hit = m_.Find(keyView{n, inverse, signature})) {
    return hit->data;
  }
  const std::int64_t length = twiddleSize(n);
  if (length <= 0) return {};
  memory::AlignedBuffer<T> backing = alloc(length);
  if (backing.size() < static_cast<std::size_t>(length)) return {};
  // This view is stored beside the buffer it points into, so it stays valid only if moving an
  // AlignedBuffer keeps its elements at the same address.
  const std::span<T> view(backing.data(), static_cast<std::size_t>(length));
  prepare(n, inverse, view);

  // Another caller may have stored a table first: its table wins and ours
  // is dropped.
  return m_.Insert(preparedTwiddleKey{n, inverse, std::string(signature)},
                   preparedTwiddleEntry<T>{view, std::move(backing)})
      .data;
}

// The body of get is visible only in this source file, so these two instantiations are what other
// sources link against.
template class preparedTwiddleCache<Complex64>;
template class preparedTwiddleCache<Complex128>;

preparedTwiddleCache<Complex64>& preparedTwiddleCache64() {
  // Initialization of a function-local static is thread-safe, so simultaneous first callers share
  // one fully constructed cache.
  static preparedTwiddleCache<Complex64> cache;
  return cache;
}

preparedTwiddleCache<Complex128>& preparedTwiddleCache128() {
  static preparedTwiddleCache<Complex128> cache;
  return cache;
}

std::span<const Complex64> GetPreparedTwiddle64(const registry::CodeletEntry64& entry,
                                                std::int64_t n, bool inverse) {
  // A row without TwiddleSize or PrepareTwiddle passes null here, which get answers with an empty
  // span.
  return preparedTwiddleCache64().get(n, inverse, entry.Signature, entry.TwiddleSize,
                                      entry.PrepareTwiddle, memory::AllocAlignedComplex64);
}

std::span<const Complex128> GetPreparedTwiddle128(const registry::CodeletEntry128& entry,
                                                  std::int64_t n, bool inverse) {
  return preparedTwiddleCache128().get(n, inverse, entry.Signature, entry.TwiddleSize,
                                       entry.PrepareTwiddle, memory::AllocAlignedComplex128);
}

}  // namespace ravel::fft::kernels
