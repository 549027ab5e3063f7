/*
 * Global operator new and the pthread lock functions are replaced by thin wrappers that report to
 * process-wide atomics and then forward to the C library. The scope objects hold no state of their
 * own: they only reset, raise or lower those atomics, so a scope on one thread affects all
 * threads. The wrappers touch nothing but atomics before forwarding, so counting itself neither
 * allocates nor locks.
 */
#include "base/testutil/counting.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace base::testutil {
namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
std::atomic<long> gLocks{0};
// Allocations of at least this many bytes throw std::bad_alloc (0: none).
std::atomic<std::size_t> gFailFrom{0};

}  // namespace

CountingScope::CountingScope() {
  // Zero the counters before raising the flag; in the other order, a count from another thread
  // could be wiped.
  gAllocations.store(0);
  gLocks.store(0);
  gCounting.store(true);
}

CountingScope::~CountingScope() { Stop(); }

void CountingScope::Stop() { gCounting.store(false); }

long CountingScope::allocations() const { return gAllocations.load(); }

long CountingScope::locks() const { return gLocks.load(); }

// A threshold of 0 injects no failures. The destructor resets to 0 rather than to an earlier
// threshold, so these objects must not overlap.
FailingAllocations::FailingAllocations(std::size_t bytes) { gFailFrom.store(bytes); }

FailingAllocations::~FailingAllocations() { gFailFrom.store(0); }

namespace {

[[maybe_unused]] void* allocate(std::size_t size, std::size_t alignment) {
  if (gCounting.load(std::memory_order_relaxed)) {
    // Counted before the failure checks, so a refused request also counts.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  }
  const std::size_t failFrom = gFailFrom.load(std::memory_order_relaxed);
  if (failFrom != 0 && size >= failFrom) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhaustion below.
  if (size == 0) size = 1;
  // aligned_alloc gets a size rounded up to a multiple of the alignment: 100 bytes at 64 become
  // 163 / 64 * 64 = 128.
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

[[maybe_unused]] void countLock() {
  if (gCounting.load(std::memory_order_relaxed)) gLocks.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace
}  // namespace base::testutil

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
using base::testutil::allocate;
using base::testutil::countLock;

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
// An exception leaving a noexcept function would terminate the program, so injected and real
// failures become null here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, 0);
  } catch (...) {
    return nullptr;
  }
}
// free() accepts blocks from both malloc and aligned_alloc, so every form of delete can ignore
// size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// The C library's own entry points behind the lock functions (exported under
// these versioned names).
extern "C" int realMutexLock(pthread_mutex_t* m);
extern "C" int realMutexTrylock(pthread_mutex_t* m);
extern "C" int realRwlockRdlock(pthread_rwlock_t* l);
extern "C" int realRwlockWrlock(pthread_rwlock_t* l);
// Binding to the versioned symbols bypasses the wrappers below, which would otherwise call
// themselves endlessly.
__asm__(".symver realMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver realMutexTrylock,__pthread_mutex_trylock@GLIBC_2.2.5");
__asm__(".symver realRwlockRdlock,__pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver realRwlockWrlock,__pthread_rwlock_wrlock@GLIBC_2.2.5");

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) noexcept {
  countLock();
  return realMutexLock(m);
}
// Attempts are counted, including those that find the mutex busy.
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) noexcept {
  countLock();
  return realMutexTrylock(m);
}
extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l) noexcept {
  countLock();
  return realRwlockRdlock(l);
}
extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l) noexcept {
  countLock();
  return realRwlockWrlock(l);
}
#endif
