/*
 * Puts a transform routine, passed in as a callable that answers true or false, through checks of
 * its contract and reports each outcome as a gtest AssertionResult. The checks build seeded noise
 * and a forward twiddle table, call the routine with arrays that are short, altered or
 * overlapping, and compare bytes, or the RMS error for the in-place case. Marker values fill
 * memory that has to be shown untouched. The checks share no state, so they can run in any order.
 * A separate helper runs a body on a thread with a chosen stack size and waits for it.
 */
#include "ravel-fft/testutil/codelet_check.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "ravel-fft/testutil/reference.h"
#include "ravel-fft/testutil/transform_check.h"

namespace ravel::fft::testutil {
namespace {

template <fftypes::Complex T>
T Marker() {
  using R = fftypes::Real<T>;
  // Both parts are exact in float and double and lie far outside the noise range [-1, 1) and the
  // unit circle of the twiddles, so a copied input or table entry cannot pass for an untouched
  // marker.
  return T(static_cast<R>(12345.5), static_cast<R>(-678.25));
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  // Bytes are compared, not values: == would call identical NaNs different and +0 equal to -0. The
  // size test comes first, so memcmp stays inside both arrays.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// ReadSetProbes(n, reads): the entries of the read set CheckTwiddleReadSet
// changes one by one: all of them up to a budget of about 2^20/n calls (at
// least 256), else the first and the last, evenly spaced ones and every
// multiple of n/16 (the entries a routine might replace by a constant).
std::vector<std::size_t> ReadSetProbes(std::size_t n,
                                       const std::function<bool(std::size_t)>& reads) {
  std::vector<std::size_t> listed;
  for (std::size_t k = 0; k < n; ++k) {
    if (reads(k)) listed.push_back(k);
  }
  // n must be at least 1 here. For n = 1024 the budget is 1024 probes; for n = 65536 the quotient
  // is only 16, so the floor of 256 applies.
  const std::size_t budget = std::max<std::size_t>(256, (std::size_t{1} << 20) / n);
  if (listed.size() <= budget) return listed;
  std::vector<std::size_t> probes;
  for (std::size_t i = 0; i < budget; ++i) {
    // The scaling hits both ends: with 32768 listed entries and a budget of 256, i = 0 gives index
    // 0, i = 1 gives 128 and i = 255 gives 32767. The budget is at least 256, so the divisor is
    // never zero.
    probes.push_back(listed[i * (listed.size() - 1) / (budget - 1)]);
  }
  const std::size_t sixteenth = std::max<std::size_t>(1, n / 16);
  for (const std::size_t k : listed) {
    // These may repeat entries picked above (0, for one); a duplicate only costs another call.
    if (k % sixteenth == 0) probes.push_back(k);
  }
  return probes;
}

}  // namespace

template <fftypes::Complex T>
::testing::AssertionResult CheckRefusals(const fftypes::Kernel<T>& fn, std::size_t n) {
  if (n == 0) return ::testing::AssertionFailure() << "CheckRefusals needs n >= 1";
  const char* names[] = {"dst", "src", "twiddle", "scratch"};
  for (int shorten = 0; shorten < 4; ++shorten) {
    // Each pass cuts one array, chosen by its index in names: 0 is dst, 1 src, 2 twiddle, 3
    // scratch. The numbers given to len() below must keep that order.
    auto len = [&](int which) { return which == shorten ? n - 1 : n; };
    const std::vector<T> src0 = Noise<T>(len(1), 3);
    std::vector<T> src = src0;
    // The table is built for n in every pass and only the span handed over is cut, because a table
    // for n - 1 points would hold different roots.
    const std::vector<T> twiddle = TwiddleTable<T>(n);
    const std::vector<T> dst0(len(0), Marker<T>());
    const std::vector<T> scratch0(len(3), Marker<T>());
    std::vector<T> dst = dst0, scratch = scratch0;
    const bool ok = fn(std::span<T>(dst), std::span<const T>(src),
                       std::span<const T>(twiddle.data(), len(2)), std::span<T>(scratch));
    if (ok) return ::testing::AssertionFailure() << "n=" << n << ": short " << names[shorten]
                                                 << " accepted";
    // The twiddle array is const and has no copy to compare with; the other three must match their
    // state from before the call.
    if (!SameBytes(dst, dst0) || !SameBytes(src, src0) || !SameBytes(scratch, scratch0)) {
      return ::testing::AssertionFailure() << "n=" << n << ": refusal with a short "
                                           << names[shorten] << " wrote an array";
    }
  }
  return ::testing::AssertionSuccess();
}

// Works in two phases against one baseline, the output `a` made with the full table. First the
// entries outside the read set become NaN and nothing may change; then single entries inside it
// are altered and something must change. `inverse` only words the messages, so the caller has to
// pass a routine of the matching direction.
template <fftypes::Complex T>
::testing::AssertionResult CheckTwiddleReadSet(const fftypes::Kernel<T>& fn, std::size_t n,
                                               bool inverse,
                                               const std::function<bool(std::size_t)>& reads) {
  using R = fftypes::Real<T>;
  const std::vector<T> src = Noise<T>(n, 5);
  const std::vector<T> full = TwiddleTable<T>(n);
  std::vector<T> holed = full;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (std::size_t k = 0; k < n; ++k) {
    // NaN survives multiplication and addition, so a hole that enters the arithmetic shows up in
    // the output.
    if (!reads(k)) holed[k] = T(nan, nan);
  }
  std::vector<T> a(n), b(n), scratch(n);
  if (!fn(std::span<T>(a), std::span<const T>(src), full, scratch) ||
      !fn(std::span<T>(b), std::span<const T>(src), holed, scratch)) {
    return ::testing::AssertionFailure() << "n=" << n << ": the routine refused";
  }
  const char* direction = inverse ? " inverse" : " forward";
  for (std::size_t i = 0; i < n; ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) {
      return ::testing::AssertionFailure() << "n=" << n << direction << ": output " << i
                                           << " depends on a twiddle entry outside the read set";
    }
  }
  for (const std::size_t k : ReadSetProbes(n, reads)) {
    std::vector<T> changed = full;
    // The true entries have magnitude 1 and this value about 0.56, so it differs from whatever
    // entry it replaces.
    changed[k] = T(R(0.5), R(0.25));
    if (!fn(std::span<T>(b), std::span<const T>(src), changed, scratch)) {
      return ::testing::AssertionFailure() << "n=" << n << ": the routine refused";
    }
    if (SameBytes(a, b)) {
      return ::testing::AssertionFailure() << "n=" << n << direction << ": entry " << k
                                           << " of the read set does not change the output";
    }
  }
  return ::testing::AssertionSuccess();
}

namespace {

// AliasShape: where dst, src and scratch begin in one arena of 5n elements,
// in elements from its start. Position n is src's usual place (so that one
// element or half the length before it is still inside), and 3n holds an
// array that overlaps neither of the others. The shapes marked apart only
// touch (one array ends where the next begins) and must be served.
struct AliasShape {
  const char* name;
  std::size_t dst, src, scratch;
  bool apart = false;
};

// Needs n >= 2: with n = 1 the half-length offset would be 0 and a shift by one element would no
// longer overlap. For n = 64 src usually starts at 64, "dst = src - n/2" puts dst at 32, and far
// is 192. No array ends beyond 4n, which the arena of 5n covers.
std::vector<AliasShape> AliasShapes(std::size_t n) {
  const std::size_t b = n, h = n / 2, far = 3 * n;
  return {
      {"dst = src = scratch", b, b, b},
      {"dst = src - 1", b - 1, b, far},
      {"dst = src + 1", b + 1, b, far},
      {"dst = src - n/2", b - h, b, far},
      {"dst = src + n/2", b + h, b, far},
      {"scratch = dst", b, far, b},
      {"scratch = dst + 1", b, far, b + 1},
      {"scratch = dst - n/2", b, far, b - h},
      {"scratch = src", far, b, b},
      {"scratch = src + 1", far, b, b + 1},
      {"scratch = src - 1", far, b, b - 1},
      {"dst = src, scratch = src + 1", b, b, b + 1},
      {"dst = src, scratch = src - n/2", b, b, b - h},
      {"src, dst, scratch end to end", 2 * n, b, far, true},
      {"scratch, src, dst end to end", 2 * n, b, 0, true},
  };
}

}  // namespace

template <fftypes::Complex T>
::testing::AssertionResult CheckAliasing(const fftypes::Kernel<T>& fn, std::size_t n) {
  if (n < 2) return ::testing::AssertionFailure() << "CheckAliasing needs n >= 2";
  const std::vector<T> x = Noise<T>(n, 9);
  const std::vector<T> twiddle = TwiddleTable<T>(n);
  std::vector<T> want(n), scratch(n);
  // This call on separate arrays supplies the result that the overlapping calls must reproduce bit
  // for bit.
  if (!fn(std::span<T>(want), std::span<const T>(x), twiddle, std::span<T>(scratch))) {
    return ::testing::AssertionFailure() << "n=" << n << ": separate arrays refused";
  }
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  bool failed = false;
  std::vector<T> arena(5 * n);
  for (const AliasShape& shape : AliasShapes(n)) {
    std::fill(arena.begin(), arena.end(), Marker<T>());
    // The input goes in after the markers, so src holds all of x even where dst or scratch covers
    // part of it. The snapshot is taken next, before the routine can write.
    std::copy(x.begin(), x.end(), arena.begin() + static_cast<std::ptrdiff_t>(shape.src));
    const std::vector<T> before = arena;
    T* base = arena.data();
    const bool ok = fn(std::span<T>(base + shape.dst, n), std::span<const T>(base + shape.src, n),
                       twiddle, std::span<T>(base + shape.scratch, n));
    const char* fault = nullptr;
    // The order of these cases matters: a refusal is a fault by itself for arrays that only touch,
    // while for overlapping ones it is a fault only if a byte of the arena changed. On success
    // only dst is compared, since scratch may be overwritten.
    if (!ok && shape.apart) {
      fault = "refused arrays that do not overlap";
    } else if (!ok && !SameBytes(arena, before)) {
      fault = "refused but wrote";
    } else if (ok && std::memcmp(base + shape.dst, want.data(), n * sizeof(T)) != 0) {
      fault = "answered true with another result than with separate arrays";
    }
    if (fault != nullptr) {
      // The first fault turns the result into a failure; later ones append to it, so one run names
      // every shape that went wrong.
      if (!failed) result = ::testing::AssertionFailure() << "n=" << n;
      failed = true;
      result << "\n  " << shape.name << ": " << fault;
    }
  }
  return result;
}

template <fftypes::Complex T>
::testing::AssertionResult CheckInPlaceLongerDst(const fftypes::Kernel<T>& fn, std::size_t n,
                                                 bool inverse, double ulps) {
  constexpr std::size_t kExtra = 3;
  const std::vector<T> x = Noise<T>(n, 1);
  const std::vector<T> twiddle = TwiddleTable<T>(n);
  // The three extra elements keep their markers unless the routine takes its length from dst
  // instead of from n.
  std::vector<T> buf(n + kExtra, Marker<T>());
  std::copy(x.begin(), x.end(), buf.begin());
  std::vector<T> scratch(n);
  // dst and src share their first element, but the src span stops at n.
  if (!fn(std::span<T>(buf), std::span<const T>(buf.data(), n), twiddle, scratch)) {
    return ::testing::AssertionFailure() << "n=" << n << ": the routine refused";
  }
  const T marker = Marker<T>();
  for (std::size_t i = n; i < n + kExtra; ++i) {
    if (std::memcmp(&buf[i], &marker, sizeof(T)) != 0) {
      return ::testing::AssertionFailure() << "n=" << n << ": dst[" << i << "] was written";
    }
  }
  // The last argument repeats the seed used for x above; the two must stay equal, or the output is
  // measured against the transform of another input.
  const long double err =
      RelativeRMSError(std::span<const T>(buf.data(), n), NoiseReference(n, inverse, 1));
  const long double tol = RMSTolerance<T>(n, ulps);
  // Written as a negation so that a NaN error, for which every comparison is false, counts as a
  // failure.
  if (!(err <= tol)) {
    return ::testing::AssertionFailure() << "n=" << n << (inverse ? " inverse" : " forward")
                                         << " in place with a longer dst: relative RMS error "
                                         << static_cast<double>(err) << " above "
                                         << static_cast<double>(tol);
  }
  return ::testing::AssertionSuccess();
}

// Throws if the size is refused or the thread cannot start; in both cases body has not run. An
// exception must not escape from body, as nothing on the new thread catches it.
void RunOnSmallStack(const std::function<void()>& body, std::size_t bytes) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (pthread_attr_setstacksize(&attr, bytes) != 0) {
    pthread_attr_destroy(&attr);
    throw std::runtime_error("RunOnSmallStack: stack size refused");
  }
  // The thread receives a pointer to this local, which stays valid because the join below keeps
  // the frame alive until body has finished.
  struct Call {
    const std::function<void()>* body;
  } call{&body};
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        (*static_cast<Call*>(p)->body)();
        return nullptr;
      },
      &call);
  // Released before rc is examined, so both outcomes free it; a thread already started does not
  // depend on its attribute object.
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("RunOnSmallStack: thread not started");
  pthread_join(thread, nullptr);
}

// The header only declares the templates, so the two element types used by callers are
// instantiated here. A new check has to be added to this macro, or its callers fail to link.
#define RAVEL_CODELET_CHECKS(T)                                                              \
  template ::testing::AssertionResult CheckRefusals<T>(const fftypes::Kernel<T>&,            \
                                                       std::size_t);                         \
  template ::testing::AssertionResult CheckTwiddleReadSet<T>(                                \
      const fftypes::Kernel<T>&, std::size_t, bool, const std::function<bool(std::size_t)>&); \
  template ::testing::AssertionResult CheckAliasing<T>(const fftypes::Kernel<T>&,            \
                                                       std::size_t);                         \
  template ::testing::AssertionResult CheckInPlaceLongerDst<T>(const fftypes::Kernel<T>&,    \
                                                               std::size_t, bool, double);
RAVEL_CODELET_CHECKS(fftypes::Complex64)
RAVEL_CODELET_CHECKS(fftypes::Complex128)
#undef RAVEL_CODELET_CHECKS

}  // namespace ravel::fft::testutil
