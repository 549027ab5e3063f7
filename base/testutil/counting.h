// File: base/testutil/counting.h
//
// Counting allocations and lock acquisitions in tests, to show that a path
// (the audio path, a transform, ProcessBlock) allocates nothing and locks
// nothing. Linking this file replaces the global operator new/delete of the
// test binary and interposes the pthread mutex and read-write lock entry
// points; while a CountingScope is alive, every allocation and every lock
// taken on any thread is counted.
//
// Sanitizer runtimes bring their own operator new and lock interceptors, so
// under AddressSanitizer or ThreadSanitizer nothing is replaced and
// kCountingAvailable is false: tests skip their counting assertions then.
//
//   if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "...";
//   base::testutil::CountingScope counting;
//   plan.Forward(dst, src);
//   EXPECT_EQ(counting.allocations(), 0);
//   EXPECT_EQ(counting.locks(), 0);
#ifndef BASE_TESTUTIL_COUNTING_H_
#define BASE_TESTUTIL_COUNTING_H_

#include <cstddef>

namespace base::testutil {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kCountingAvailable = false;
#else
inline constexpr bool kCountingAvailable = true;
#endif

// CountingScope: counts from construction until destruction (or Stop). Scopes
// do not nest.
class CountingScope {
 public:
  CountingScope();
  ~CountingScope();
  CountingScope(const CountingScope&) = delete;
  CountingScope& operator=(const CountingScope&) = delete;

  // Stop(): ends counting early; the counts stay readable.
  void Stop();

  long allocations() const;
  long locks() const;
};

// CountAllocations(f): the number of allocations made while f runs.
template <class F>
long CountAllocations(F&& f) {
  CountingScope scope;
  f();
  scope.Stop();
  return scope.allocations();
}

// FailingAllocations: while alive, every allocation of at least `bytes`
// bytes throws std::bad_alloc (to reach out-of-memory paths).
class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t bytes);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace base::testutil

#endif  // BASE_TESTUTIL_COUNTING_H_
