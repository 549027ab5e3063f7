// File: ravel-fft/plan_testing.h
//
// Test support for the plan tests of this folder:
//
//   LongDFT(x)          the forward DFT of any length in long double: the
//                       naive sum up to 64 points, a radix-2 FFT for powers
//                       of two, otherwise Bluestein's chirp convolution on a
//                       long-double radix-2 FFT (independent of the library;
//                       O(n log n), so every length can be checked fully).
//   CachedReference     LongDFT of Noise(n, seed), computed once per (n, seed)
//                       (Noise agrees in both precisions); the inverse
//                       reference follows from it by index reversal.
//   RegisterTestCodelets()
//                       registers, once per process, portable test rows in
//                       both registries, at powers of two that no codelet
//                       table registers (so they never sort among real rows
//                       and every real size keeps its rows): kPreparedSize
//                       (prepared twiddle tables), kPlainSize (a twiddle-size
//                       function answering 0), kCountedSize (counts its
//                       calls, plain table) and kRefusingSize (refuses every
//                       call).
//
// Single-threaded helpers except the counters, which are atomic.
#ifndef RAVEL_FFT_PLAN_TESTING_H_
#define RAVEL_FFT_PLAN_TESTING_H_

#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <mutex>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/registry/registry.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::plantest {

using testutil::LongComplex;

inline LongComplex MulL(LongComplex a, LongComplex b) {
  return LongComplex(a.real() * b.real() - a.imag() * b.imag(),
                     a.real() * b.imag() + a.imag() * b.real());
}

// Roots(m): exp(-2 pi i k/m) for k < m, long double, cached per m.
inline const std::vector<LongComplex>& Roots(std::size_t m) {
  static std::map<std::size_t, std::vector<LongComplex>> cache;
  auto [it, inserted] = cache.try_emplace(m);
  if (inserted) {
    it->second.resize(m);
    const long double two_pi = 2.0L * std::numbers::pi_v<long double>;
    for (std::size_t k = 0; k < m; ++k) {
      const long double a = two_pi * static_cast<long double>(k) / static_cast<long double>(m);
      it->second[k] = LongComplex(std::cos(a), -std::sin(a));
    }
  }
  return it->second;
}

// LongFFT(a, inverse): in-place radix-2 FFT of a power-of-two length, the
// inverse unscaled.
inline void LongFFT(std::vector<LongComplex>& a, bool inverse) {
  const std::size_t n = a.size();
  if (n <= 1) return;
  const int bits = std::countr_zero(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    if (r > i) std::swap(a[i], a[r]);
  }
  const std::vector<LongComplex>& w = Roots(n);
  for (std::size_t size = 2; size <= n; size *= 2) {
    const std::size_t half = size / 2, step = n / size;
    for (std::size_t base = 0; base < n; base += size) {
      for (std::size_t j = 0; j < half; ++j) {
        const LongComplex wj = inverse ? std::conj(w[j * step]) : w[j * step];
        const LongComplex u = a[base + j];
        const LongComplex t = MulL(a[base + j + half], wj);
        a[base + j] = u + t;
        a[base + j + half] = u - t;
      }
    }
  }
}

// LongDFT(x): the unscaled forward DFT of x (see the file comment).
inline std::vector<LongComplex> LongDFT(std::span<const LongComplex> x) {
  const std::size_t n = x.size();
  if (n <= 64) return testutil::NaiveDFT(x, false);
  if (std::has_single_bit(n)) {
    std::vector<LongComplex> a(x.begin(), x.end());
    LongFFT(a, false);
    return a;
  }
  // Bluestein: X[k] = c[k] sum_j (x[j] c[j]) conj(c[k-j]), c[k] =
  // exp(-i pi k^2/n), with k^2 reduced modulo 2n exactly.
  const std::size_t m = std::bit_ceil(2 * n - 1);
  std::vector<LongComplex> c(n);
  const long double pi = std::numbers::pi_v<long double>;
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned __int128 k2 = static_cast<unsigned __int128>(k) * k % (2 * n);
    const long double a = pi * static_cast<long double>(k2) / static_cast<long double>(n);
    c[k] = LongComplex(std::cos(a), -std::sin(a));
  }
  std::vector<LongComplex> a(m), b(m);
  for (std::size_t k = 0; k < n; ++k) a[k] = MulL(x[k], c[k]);
  b[0] = std::conj(c[0]);
  for (std::size_t k = 1; k < n; ++k) b[k] = b[m - k] = std::conj(c[k]);
  LongFFT(a, false);
  LongFFT(b, false);
  for (std::size_t k = 0; k < m; ++k) a[k] = MulL(a[k], b[k]);
  LongFFT(a, true);
  const long double inv_m = 1.0L / static_cast<long double>(m);
  std::vector<LongComplex> out(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = MulL(a[k] * inv_m, c[k]);
  return out;
}

// InverseFromForward(f): the inverse DFT (scaled by 1/n) of the input whose
// forward DFT is f: inv[k] = f[(n - k) mod n] / n.
inline std::vector<LongComplex> InverseFromForward(std::span<const LongComplex> f) {
  const std::size_t n = f.size();
  std::vector<LongComplex> out(n);
  const long double s = 1.0L / static_cast<long double>(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = f[(n - k) % n] * s;
  return out;
}

// CachedReference(n, inverse, seed): the reference of Noise(n, seed).
inline const std::vector<LongComplex>& CachedReference(std::size_t n, bool inverse,
                                                       std::uint64_t seed = 1) {
  static std::mutex mu;
  static std::map<std::tuple<std::size_t, bool, std::uint64_t>, std::vector<LongComplex>> cache;
  std::lock_guard lock(mu);
  auto key = std::make_tuple(n, inverse, seed);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto fkey = std::make_tuple(n, false, seed);
  auto fit = cache.find(fkey);
  if (fit == cache.end()) {
    const auto x = testutil::Widen(std::span<const fftypes::Complex128>(
        testutil::Noise<fftypes::Complex128>(n, seed)));
    fit = cache.emplace(fkey, LongDFT(x)).first;
  }
  if (!inverse) return fit->second;
  return cache.emplace(key, InverseFromForward(fit->second)).first->second;
}

// ---------------------------------------------------------------------------
// Test codelet rows

// The codelet tables register powers of two up to 65536 only.
inline constexpr std::int64_t kCountedSize = std::int64_t{1} << 17;
inline constexpr std::int64_t kRefusingSize = std::int64_t{1} << 18;
inline constexpr std::int64_t kPreparedSize = std::int64_t{1} << 19;
inline constexpr std::int64_t kPlainSize = std::int64_t{1} << 20;

// Prime lengths whose Bluestein padding is kCountedSize and kRefusingSize.
inline constexpr std::int64_t kBluesteinCountedLength = 65521;
inline constexpr std::int64_t kBluesteinRefusingLength = 131071;

// Calls of the kCountedSize rows (both precisions, both directions).
inline std::atomic<long> gCountedCalls{0};

// The prepared table: the forward factors for the forward direction, their
// conjugates for the inverse. TwiddleSize is n for kPreparedSize, 0 else.
inline std::int64_t PreparedTwiddleSize(std::int64_t n) { return n == kPreparedSize ? n : 0; }
inline std::int64_t ZeroTwiddleSize(std::int64_t) { return 0; }

template <fftypes::Complex T>
void PrepareConjugated(std::int64_t n, bool inverse, std::span<T> dst) {
  using R = fftypes::Real<T>;
  for (std::int64_t k = 0; k < n && k < static_cast<std::int64_t>(dst.size()); ++k) {
    const double a = (static_cast<double>(k) * -6.283185307179586) / static_cast<double>(n);
    dst[static_cast<std::size_t>(k)] =
        T(static_cast<R>(std::cos(a)), static_cast<R>(inverse ? -std::sin(a) : std::sin(a)));
  }
}

// The prepared inverse: a forward DIT with the conjugated table, scaled by
// 1/n; right only when it receives the prepared table.
template <fftypes::Complex T>
bool PreparedInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  if (!kernels::DITForward(dst, src, twiddle, scratch)) return false;
  using R = fftypes::Real<T>;
  const R s = static_cast<R>(1.0 / static_cast<double>(src.size()));
  for (std::size_t i = 0; i < src.size(); ++i) dst[i] = T(dst[i].real() * s, dst[i].imag() * s);
  return true;
}

template <fftypes::Complex T>
bool PortableForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  if constexpr (std::same_as<T, fftypes::Complex64>) {
    return kernels::ditForwardComplex64(dst, src, twiddle, scratch);
  } else {
    return kernels::ditForwardComplex128(dst, src, twiddle, scratch);
  }
}

template <fftypes::Complex T>
bool PortableInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                     std::span<T> scratch) {
  if constexpr (std::same_as<T, fftypes::Complex64>) {
    return kernels::ditInverseComplex64(dst, src, twiddle, scratch);
  } else {
    return kernels::ditInverseComplex128(dst, src, twiddle, scratch);
  }
}

template <fftypes::Complex T>
bool CountedForward(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                    std::span<T> scratch) {
  gCountedCalls.fetch_add(1);
  return PortableForward<T>(dst, src, twiddle, scratch);
}

template <fftypes::Complex T>
bool CountedInverse(std::span<T> dst, std::span<const T> src, std::span<const T> twiddle,
                    std::span<T> scratch) {
  gCountedCalls.fetch_add(1);
  return PortableInverse<T>(dst, src, twiddle, scratch);
}

template <fftypes::Complex T>
bool Refuse(std::span<T>, std::span<const T>, std::span<const T>, std::span<T>) {
  return false;
}

// TestRow: a generic-level row (at a size without real rows).
template <fftypes::Complex T>
registry::CodeletEntry<T> TestRow(std::int64_t size, const char* signature,
                                  fftypes::CodeletFunc<T> forward,
                                  fftypes::CodeletFunc<T> inverse) {
  registry::CodeletEntry<T> row;
  row.Size = size;
  row.Forward = forward;
  row.Inverse = inverse;
  row.Algorithm = fftypes::KernelStrategy::kDIT;
  row.SIMDLevel = registry::SIMDLevel::kGeneric;
  row.RankLevel = registry::SIMDLevel::kAVX512;
  row.Priority = 1000;
  row.Signature = signature;
  row.KernelType = registry::KernelType::kDIT;
  return row;
}

template <fftypes::Complex T>
void RegisterTestRows() {
  auto& reg = registry::RegistryOf<T>();
  auto prepared = TestRow<T>(kPreparedSize, "test_prepared", PortableForward<T>,
                             PreparedInverse<T>);
  prepared.TwiddleSize = PreparedTwiddleSize;
  prepared.PrepareTwiddle = PrepareConjugated<T>;
  reg.Register(prepared);
  auto plain = TestRow<T>(kPlainSize, "test_plain", PortableForward<T>, PortableInverse<T>);
  plain.TwiddleSize = ZeroTwiddleSize;
  plain.PrepareTwiddle = PrepareConjugated<T>;
  reg.Register(plain);
  reg.Register(TestRow<T>(kCountedSize, "test_counted", CountedForward<T>, CountedInverse<T>));
  reg.Register(TestRow<T>(kRefusingSize, "test_refusing", Refuse<T>, Refuse<T>));
}

inline void RegisterTestCodelets() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterTestRows<fftypes::Complex64>();
    RegisterTestRows<fftypes::Complex128>();
  });
}

}  // namespace ravel::fft::plantest

#endif  // RAVEL_FFT_PLAN_TESTING_H_
