// The audio path in steady state allocates nothing and takes no mutex: this
// binary replaces the global allocation functions and interposes the POSIX
// lock calls to count them while many process calls run after set-up.
//
// The process context's event queues and the parameter registry guard each
// operation with their own read-write lock (uncontended while the host
// processes); those are counted and reported, not forbidden. Under a
// sanitizer, which owns allocation and locking, the counting is left out.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>

#include "velmor/pkg/plugin/plugin.h"
#include "velmor/pkg/vst3/vst3.h"
#include "velmor/testutil/host.h"
#include "velmor/testutil/instance.h"
#include "velmor/testutil/product.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMOR_COUNT_CALLS 0
#else
#define VELMOR_COUNT_CALLS 1
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> mutexLocks{0};
std::atomic<int64_t> rwLocks{0};

}  // namespace

#if VELMOR_COUNT_CALLS

namespace {

void* allocate(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n == 0 ? 1 : n);
}

void* allocateAligned(std::size_t n, std::align_val_t alignment) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (n + a - 1) / a * a;
  return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}

// Out of line, so that the compiler never pairs a replaced operator new
// with this free.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
const MutexFn realMutexLock = real<MutexFn>("pthread_mutex_lock");
const MutexFn realMutexTryLock = real<MutexFn>("pthread_mutex_trylock");
const RwFn realRdLock = real<RwFn>("pthread_rwlock_rdlock");
const RwFn realWrLock = real<RwFn>("pthread_rwlock_wrlock");

void countLock(std::atomic<int64_t>& counter) {
  if (counting.load(std::memory_order_relaxed)) counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = allocate(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n) {
  void* p = allocate(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  void* p = allocateAligned(n, a);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n, std::align_val_t a) {
  void* p = allocateAligned(n, a);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateAligned(n, a);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  countLock(mutexLocks);
  return realMutexLock(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
  countLock(mutexLocks);
  return realMutexTryLock(m);
}
extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  countLock(rwLocks);
  return realRdLock(l);
}
extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  countLock(rwLocks);
  return realWrLock(l);
}

#endif  // VELMOR_COUNT_CALLS

namespace velmor::bridge {
namespace {

using namespace velmor::vst3;  // NOLINT(google-build-using-namespace)
using testutil::Block;
using testutil::HostEventList;
using testutil::HostParameterChanges;
using testutil::RecordingProcessor;
using testutil::TestInstance;
using testutil::TestPlugin;
namespace midi = velmor::midi;

// Counts what happens between its construction and Stop().
struct Counter {
  Counter() {
    allocations = 0;
    mutexLocks = 0;
    rwLocks = 0;
    counting = true;
  }
  void Stop() { counting = false; }
  ~Counter() { counting = false; }
};

TEST(AudioPathRealtimeTest, CountingWorks) {
  if (!VELMOR_COUNT_CALLS) GTEST_SKIP() << "a sanitizer owns allocation and locking";
  std::mutex mu;
  std::shared_mutex rw;
  Counter counter;
  auto p = std::make_unique<int>(3);
  { std::lock_guard lock(mu); }
  { std::shared_lock lock(rw); }
  { std::unique_lock lock(rw); }
  counter.Stop();
  EXPECT_EQ(allocations.load(), 1);
  EXPECT_EQ(mutexLocks.load(), 1);
  EXPECT_EQ(rwLocks.load(), 2);
}

TEST(AudioPathRealtimeTest, ManyBlocksAllocateNothingAndLockNoMutex) {
  if (!VELMOR_COUNT_CALLS) GTEST_SKIP() << "a sanitizer owns allocation and locking";
  auto plugin = std::make_shared<TestPlugin>("velmor.test.realtime", "Test Realtime", [] {
    auto p = std::make_unique<RecordingProcessor>(testutil::NoteBuses());
    testutil::AddParameter(*p->registry, 1, "Gain");
    testutil::AddParameter(*p->registry, 2, "Mix");
    p->recording = false;
    // Two output notes per piece.
    p->onProcess = [](velmor::plugin::process::Context& ctx, size_t) {
      ctx.Events().OutputQueue().Add(midi::NewNoteOn(0, 60, 100, 1));
      ctx.Events().OutputQueue().Add(midi::NewNoteOn(1, 61, 0, 2));
    };
    return p;
  });
  ASSERT_TRUE(velmor::plugin::RegisterClasses({plugin}));
  TestInstance i(*plugin);
  ASSERT_TRUE(i.Setup(48000, 512));
  auto* p = plugin->lastAs<RecordingProcessor>();

  Block block({2}, {2}, 512);
  block.context.state = kPlaying | kTempoValid | kProjectTimeMusicValid | kContTimeValid;
  block.context.tempo = 128;
  block.data.processContext = &block.context;
  HostParameterChanges changes;
  changes.Add(1, {{300, 0.75}, {100, 0.25}, {-3, 0.5}});
  changes.Add(2, {{100, 0.5}, {700, 0.125}});
  // A host that claims endless points for a parameter the processor does not
  // have, all past the block: read only as far as can matter.
  HostParameterChanges::Queue& endless = changes.Add(99, {{700, 0.5}, {800, 0.25}});
  endless.claimedCount = std::numeric_limits<int32_t>::max();
  endless.cycle = true;
  block.data.inputParameterChanges = changes.get();
  HostEventList in, out;
  in.events = {testutil::NoteOn(10, 0, 60, 0.5f), testutil::NoteOff(150, 0, 60, 0.0f),
               testutil::NoteOn(299, 1, 64, 1.0f), testutil::NoteOn(400, 2, 67, 0.75f)};
  block.data.inputEvents = in.get();
  block.data.outputEvents = out.get();
  constexpr int kBlocks = 500;
  out.added.reserve(kBlocks * 6);

  Block quiet({2}, {2}, 512);
  quiet.FillOutputs(7.0f);

  int failures = 0;
  Counter counter;
  for (int b = 0; b < kBlocks; ++b) {
    block.context.projectTimeSamples = int64_t{512} * b;
    if (i.at().process(i.a, &block.data) != kResultOk) ++failures;
  }
  // The refusals of the process call cost nothing either, and nor does the
  // silence of a component whose processing is switched off.
  block.data.symbolicSampleSize = kSample64;
  if (i.at().process(i.a, &block.data) != kResultFalse) ++failures;
  if (i.at().process(i.a, nullptr) != kResultFalse) ++failures;
  if (i.at().setProcessing(i.a, 0) != kResultOk) ++failures;
  if (i.at().process(i.a, &quiet.data) != kResultOk) ++failures;
  counter.Stop();
  EXPECT_TRUE(quiet.OutputsAre(0.0f));
  EXPECT_LE(endless.getPointCalls, int64_t{kBlocks} * 2 * (512 + 512 + 1));

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(mutexLocks.load(), 0);
  RecordProperty("ReadWriteLocksPerBlock", std::to_string(rwLocks.load() / kBlocks));
  EXPECT_EQ(p->processCalls, 3 * kBlocks);  // [0,100) [100,300) [300,512)
  EXPECT_EQ(p->automationCalls, 5 * kBlocks);
  EXPECT_EQ(out.added.size(), static_cast<size_t>(6 * kBlocks));
  EXPECT_EQ(block.Out(0, 1)[511], block.In(0, 1)[511]);
  EXPECT_TRUE(block.GuardsIntact());
}

}  // namespace
}  // namespace velmor::bridge
