/*
 * Runs a transform routine on seeded noise and judges its output against references computed once
 * and then shared. CheckTransform prepares input, twiddles and scratch, calls the routine, and
 * looks in turn for stray writes, a refusal, too large an overall error and, for long inputs,
 * single bins that are off. The cached data sits in one process-wide store behind a mutex. Its
 * entries are neither replaced nor erased, so references to them stay valid after the lock is
 * released.
 */
#include "ravel-fft/testutil/transform_check.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <tuple>
#include <utility>

namespace ravel::fft::testutil {
namespace {

using Key = std::tuple<std::size_t, bool, std::uint64_t>;

// Entry: the reference of one input and, above kNaiveLimit, three of its bins
// by direct sums.
struct Entry {
  std::vector<LongComplex> want;
  // Pairs of bin index and value; empty up to kNaiveLimit, where want itself comes from direct
  // sums.
  std::vector<std::pair<std::size_t, LongComplex>> bins;
};

struct Store {
  // Guards the maps only. The values are const once stored and sit behind their own pointers, so
  // they can be read without the lock.
  std::mutex mu;
  std::map<Key, std::unique_ptr<const Entry>> references;
  std::map<std::size_t, std::unique_ptr<const std::vector<Complex64>>> twiddles64;
  std::map<std::size_t, std::unique_ptr<const std::vector<Complex128>>> twiddles128;
};

Store& TheStore() {
  // The language makes this initialization thread-safe. The store is not destroyed, so references
  // into it hold even during static destruction.
  static Store* store = new Store;  // lives until exit
  return *store;
}

const Entry& CachedEntry(std::size_t n, bool inverse, std::uint64_t seed) {
  Store& store = TheStore();
  const Key key{n, inverse, seed};
  {
    std::lock_guard lock(store.mu);
    auto it = store.references.find(key);
    if (it != store.references.end()) return *it->second;
  }
  // The lock is released during this slow work so that other keys are not held up. Two threads may
  // therefore compute the same entry. Complex128 noise serves both precisions, since the values
  // agree.
  const auto x = Noise<Complex128>(n, seed);
  auto entry = std::make_unique<Entry>();
  entry->want = ReferenceTransform(std::span<const Complex128>(x), inverse);
  if (n > kNaiveLimit) {
    for (std::size_t k : {std::size_t{1}, n / 3, n - 1}) {
      entry->bins.emplace_back(k, DirectBin(std::span<const Complex128>(x), k, inverse));
    }
  }
  std::lock_guard lock(store.mu);
  // If another thread stored this key meanwhile, its entry stays and this one is dropped, so all
  // callers see the same object.
  auto [it, inserted] = store.references.try_emplace(key, std::move(entry));
  return *it->second;
}

template <Complex T>
const std::vector<T>& CachedTwiddles(std::size_t n) {
  Store& store = TheStore();
  // Picks the map for T. The if constexpr is needed because the two maps have different types, and
  // the lambda can have only one return type.
  auto& map = [&]() -> auto& {
    if constexpr (std::same_as<T, Complex64>) {
      return store.twiddles64;
    } else {
      return store.twiddles128;
    }
  }();
  // Unlike in CachedEntry, the lock is held while the table is built: each table is computed once,
  // and other threads wait for it.
  std::lock_guard lock(store.mu);
  auto it = map.find(n);
  if (it == map.end()) {
    it = map.try_emplace(n, std::make_unique<const std::vector<T>>(TwiddleTable<T>(n))).first;
  }
  return *it->second;
}

// Compares bytes, not values: +0 overwritten by -0 counts as a change, and a NaN equals itself.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

const std::vector<LongComplex>& NoiseReference(std::size_t n, bool inverse, std::uint64_t seed) {
  return CachedEntry(n, inverse, seed).want;
}

template <Complex T>
::testing::AssertionResult CheckTransform(const fftypes::Kernel<T>& fn, std::size_t n,
                                          bool inverse, bool in_place, double ulps,
                                          std::uint64_t seed) {
  const std::vector<T> x = Noise<T>(n, seed);
  const std::vector<T>& twiddle = CachedTwiddles<T>(n);
  std::vector<T> scratch(n);
  // Both parts are exact in float and in double, and lie far outside the noise range of [-1, 1).
  const T marker(static_cast<fftypes::Real<T>>(12345.5), static_cast<fftypes::Real<T>>(-678.25));
  constexpr std::size_t kExtra = 3;

  std::vector<T> got;
  bool ok = false;
  if (in_place) {
    got = x;
    ok = fn(std::span<T>(got), std::span<const T>(got), twiddle, scratch);
  } else {
    std::vector<T> src = x;
    // For n = 8, dst has 11 elements, and elements 8 to 10 must still hold the marker afterwards.
    std::vector<T> dst(n + kExtra, marker);
    ok = fn(std::span<T>(dst), std::span<const T>(src), twiddle, scratch);
    // These checks come before the test of ok, so a routine that refuses must also leave src and
    // the spare elements alone.
    for (std::size_t i = 0; i < n; ++i) {
      if (!SameBits(src[i], x[i])) {
        return ::testing::AssertionFailure() << "n=" << n << ": src[" << i << "] was changed";
      }
    }
    for (std::size_t i = n; i < n + kExtra; ++i) {
      if (!SameBits(dst[i], marker)) {
        return ::testing::AssertionFailure() << "n=" << n << ": dst[" << i
                                             << "] beyond n was written";
      }
    }
    // The spare elements must go, because RelativeRMSError returns infinity when the lengths
    // differ.
    dst.resize(n);
    got = std::move(dst);
  }
  if (!ok) return ::testing::AssertionFailure() << "n=" << n << ": the routine refused";

  const Entry& entry = CachedEntry(n, inverse, seed);
  const std::vector<LongComplex>& want = entry.want;
  const long double err = RelativeRMSError(std::span<const T>(got), want);
  const long double tol = RMSTolerance<T>(n, ulps);
  // Written as a negated <= so that a NaN error fails too; err > tol would let it pass.
  if (!(err <= tol)) {
    return ::testing::AssertionFailure() << "n=" << n << (inverse ? " inverse" : " forward")
                                         << (in_place ? " in place" : "")
                                         << ": relative RMS error " << static_cast<double>(err)
                                         << " above " << static_cast<double>(tol);
  }

  if (n > kNaiveLimit) {
    long double power = 0;
    for (const auto& w : want) power += std::norm(w);
    const long double rms = std::sqrt(power / static_cast<long double>(n));
    for (const auto& [k, direct] : entry.bins) {
      const LongComplex g(got[k].real(), got[k].imag());
      const long double d = std::abs(g - direct);
      // tol bounds the error averaged over all bins, and a single bin may exceed the average,
      // hence the factor 8. For n = 8192 and 4 ulps, tol is 4 * 13 = 52 epsilons, so a bin may be
      // off by 416 epsilons of the RMS bin size.
      if (!(d <= 8 * tol * rms)) {
        return ::testing::AssertionFailure() << "n=" << n << ": bin " << k << " is off by "
                                             << static_cast<double>(d)
                                             << " from its direct sum";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The template body is visible only here and the header declares these two instantiations extern,
// so another element type would need its own line.
template ::testing::AssertionResult CheckTransform<Complex64>(const fftypes::Kernel<Complex64>&,
                                                              std::size_t, bool, bool, double,
                                                              std::uint64_t);
template ::testing::AssertionResult CheckTransform<Complex128>(
    const fftypes::Kernel<Complex128>&, std::size_t, bool, bool, double, std::uint64_t);

}  // namespace ravel::fft::testutil
