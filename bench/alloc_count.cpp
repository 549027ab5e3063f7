// Allocation counting for the whole process. This executable defines malloc
// and its relatives (forwarding to the C library's own allocator) and exports
// them, so every allocation of the process goes through them: our code, the
// C++ runtime, and the dlopen'ed bundle, whose statically linked C++ runtime
// allocates with malloc too. While counting is on, each call is counted, and
// the usable size of every block handed out or freed is added up.
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "bench/bench.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::int64_t> gAllocations{0};
std::atomic<std::int64_t> gBytesAllocated{0};
std::atomic<std::int64_t> gBytesFreed{0};

inline void count() {
  if (gCounting.load(std::memory_order_relaxed)) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  }
}

// counted(p), released(p): the bytes of a block handed out or freed.
inline void* counted(void* p) {
  if (p != nullptr && gCounting.load(std::memory_order_relaxed)) {
    gBytesAllocated.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)),
                              std::memory_order_relaxed);
  }
  return p;
}

inline void released(void* p) {
  if (p != nullptr && gCounting.load(std::memory_order_relaxed)) {
    gBytesFreed.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)),
                          std::memory_order_relaxed);
  }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  count();
  return counted(__libc_malloc(size));
}

void free(void* p) noexcept {
  released(p);
  __libc_free(p);
}

void* calloc(std::size_t n, std::size_t size) noexcept {
  count();
  return counted(__libc_calloc(n, size));
}

void* realloc(void* p, std::size_t size) noexcept {
  count();
  released(p);
  return counted(__libc_realloc(p, size));
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  count();
  return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  count();
  return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  count();
  if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  void* p = counted(__libc_memalign(alignment, size));
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

namespace bench {

void StartCountingAllocations() {
  gAllocations.store(0);
  gBytesAllocated.store(0);
  gBytesFreed.store(0);
  gCounting.store(true);
}

std::int64_t StopCountingAllocations() {
  gCounting.store(false);
  return gAllocations.load();
}

CountedBytes CountedAllocationBytes() { return {gBytesAllocated.load(), gBytesFreed.load()}; }

}  // namespace bench
