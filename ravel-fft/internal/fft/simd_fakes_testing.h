// File: ravel-fft/internal/fft/simd_fakes_testing.h
//
// Test support: fake SIMD kernels that record their calls, installed in the
// kernel table of simd_adapters.h for the life of a RecordingKernels object.
//
// Every fake logs its kernel's name, the length of src and the fifth span it
// was given (for the kernels that take one), then declines, unless its name
// is in the accepting set: then it writes FakeResult<T>(i) into dst[i] for
// every i < n and answers true. PassThroughKernels installs fakes that log
// the same way but call the real kernel of the default table and log its
// answer. Tests are single-threaded while fakes are installed.
//
// Routines take their kernels from the table when they are bound: install
// the fakes first, then bind (or build the plan).
//
// Example:
//   RecordingKernels rec({"ForwardAVX2Size64Radix2Complex64Asm"});
//   BoundKernels<Complex64> k = BindKernelsWithStrategy<Complex64>(64, ...);
//   bool ok = k.Forward(dst, src, twiddle, scratch);
//   EXPECT_EQ(rec.Names(), (std::vector<std::string>{...}));
#ifndef RAVEL_FFT_INTERNAL_FFT_SIMD_FAKES_TESTING_H_
#define RAVEL_FFT_INTERNAL_FFT_SIMD_FAKES_TESTING_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ravel-fft/internal/fft/simd_adapters.h"
#include "ravel-fft/internal/fftypes/fftypes.h"
#include "ravel-fft/testutil/reference.h"

namespace ravel::fft::fft::simdfakes {

// KernelCall: one recorded call.
struct KernelCall {
  std::string name;
  std::size_t n = 0;
  bool hasTable = false;  // the kernel takes a fifth span
  const std::int64_t* tableData = nullptr;
  std::size_t tableSize = 0;
  bool accepted = false;
};

struct Recorder {
  std::vector<KernelCall> calls;
  std::set<std::string, std::less<>> accepting;
  bool passThrough = false;  // call the default kernels
  simdKernelTable real = defaultSIMDKernels();
};

inline Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

// FakeResult<T>(i): what an accepting fake writes into dst[i].
template <Complex T>
T FakeResult(std::size_t i) {
  using R = fftypes::Real<T>;
  return T(static_cast<R>(i) + static_cast<R>(0.5), static_cast<R>(-7));
}

template <Complex T>
bool Record(std::string_view name, std::span<T> dst, std::span<const T> src, bool hasTable,
            std::span<const std::int64_t> table) {
  Recorder& r = TheRecorder();
  const bool accept = r.accepting.contains(name);
  r.calls.push_back({std::string(name), src.size(), hasTable, table.data(), table.size(), accept});
  if (!accept) return false;
  for (std::size_t i = 0; i < src.size() && i < dst.size(); ++i) dst[i] = FakeResult<T>(i);
  return true;
}

// Passed(name, ..., answer): logs a call the real kernel answered.
inline bool Passed(std::string_view name, std::size_t n, bool hasTable,
                   std::span<const std::int64_t> table, bool answer) {
  TheRecorder().calls.push_back(
      {std::string(name), n, hasTable, table.data(), table.size(), answer});
  return answer;
}

template <std::size_t I>
bool Fake64(std::span<Complex64> dst, std::span<const Complex64> src,
            std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  const auto k = static_cast<simdKernel64>(I);
  if (TheRecorder().passThrough) {
    return Passed(simdKernelName(k), src.size(), false, {},
                  TheRecorder().real[k](dst, src, twiddle, scratch));
  }
  return Record<Complex64>(simdKernelName(k), dst, src, false, {});
}

template <std::size_t I>
bool FakeTable64(std::span<Complex64> dst, std::span<const Complex64> src,
                 std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                 std::span<const std::int64_t> table) {
  const auto k = static_cast<simdTableKernel64>(I);
  if (TheRecorder().passThrough) {
    return Passed(simdKernelName(k), src.size(), true, table,
                  TheRecorder().real[k](dst, src, twiddle, scratch, table));
  }
  return Record<Complex64>(simdKernelName(k), dst, src, true, table);
}

template <std::size_t I>
bool Fake128(std::span<Complex128> dst, std::span<const Complex128> src,
             std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  const auto k = static_cast<simdKernel128>(I);
  if (TheRecorder().passThrough) {
    return Passed(simdKernelName(k), src.size(), false, {},
                  TheRecorder().real[k](dst, src, twiddle, scratch));
  }
  return Record<Complex128>(simdKernelName(k), dst, src, false, {});
}

template <std::size_t I>
bool FakeTable128(std::span<Complex128> dst, std::span<const Complex128> src,
                  std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                  std::span<const std::int64_t> table) {
  const auto k = static_cast<simdTableKernel128>(I);
  if (TheRecorder().passThrough) {
    return Passed(simdKernelName(k), src.size(), true, table,
                  TheRecorder().real[k](dst, src, twiddle, scratch, table));
  }
  return Record<Complex128>(simdKernelName(k), dst, src, true, table);
}

template <std::size_t... A, std::size_t... B, std::size_t... C, std::size_t... D>
simdKernelTable FakeTable(std::index_sequence<A...>, std::index_sequence<B...>,
                          std::index_sequence<C...>, std::index_sequence<D...>) {
  simdKernelTable t{};
  ((t.kernels64[A] = &Fake64<A>), ...);
  ((t.tableKernels64[B] = &FakeTable64<B>), ...);
  ((t.kernels128[C] = &Fake128<C>), ...);
  ((t.tableKernels128[D] = &FakeTable128<D>), ...);
  return t;
}

// RecordingTable(): every entry a recording fake.
inline simdKernelTable RecordingTable() {
  return FakeTable(
      std::make_index_sequence<static_cast<std::size_t>(simdKernel64::kCount)>(),
      std::make_index_sequence<static_cast<std::size_t>(simdTableKernel64::kCount)>(),
      std::make_index_sequence<static_cast<std::size_t>(simdKernel128::kCount)>(),
      std::make_index_sequence<static_cast<std::size_t>(simdTableKernel128::kCount)>());
}

// RecordingKernels: installs the fakes (and the accepting set) for its
// lifetime, with an empty log.
class RecordingKernels {
 public:
  explicit RecordingKernels(std::set<std::string, std::less<>> accepting = {})
      : RecordingKernels(false, std::move(accepting)) {}
  ~RecordingKernels() {
    TheRecorder().calls.clear();
    TheRecorder().accepting.clear();
    TheRecorder().passThrough = false;
  }
  RecordingKernels(const RecordingKernels&) = delete;
  RecordingKernels& operator=(const RecordingKernels&) = delete;

  const std::vector<KernelCall>& Calls() const { return TheRecorder().calls; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const KernelCall& c : TheRecorder().calls) names.push_back(c.name);
    return names;
  }

  void Clear() { TheRecorder().calls.clear(); }

 protected:
  RecordingKernels(bool passThrough, std::set<std::string, std::less<>> accepting)
      : scope_(RecordingTable()) {
    TheRecorder().calls.clear();
    TheRecorder().accepting = std::move(accepting);
    TheRecorder().passThrough = passThrough;
  }

 private:
  ScopedSIMDKernelsForTesting scope_;
};

// PassThroughKernels: logging fakes in front of the real kernels. Only for
// feature sets this processor runs.
class PassThroughKernels : public RecordingKernels {
 public:
  PassThroughKernels() : RecordingKernels(true, {}) {}
};

// Inverted(names): the same names with the leading "Forward" replaced by
// "Inverse".
inline std::vector<std::string> Inverted(std::vector<std::string> names) {
  for (std::string& s : names) {
    if (s.starts_with("Forward")) s.replace(0, 7, "Inverse");
  }
  return names;
}

// RunResult<T>: what RunOn saw.
template <Complex T>
struct RunResult {
  bool ok = false;
  std::vector<T> dst;  // the first n elements of dst after the call
  // src unchanged, nothing beyond n written, and, after false, dst unchanged.
  bool clean = false;
};

// RunOn<T>(fn, n): runs fn out of place on Noise<T>(n, 3) with the plain
// twiddle table and a scratch of n elements; dst is two elements longer than
// n and pre-filled with a marker.
template <Complex T, class Fn>
RunResult<T> RunOn(const Fn& fn, std::size_t n) {
  const std::vector<T> x = testutil::Noise<T>(n, 3);
  std::vector<T> src = x;
  const T marker(static_cast<fftypes::Real<T>>(99.25), static_cast<fftypes::Real<T>>(-3.5));
  std::vector<T> dst(n + 2, marker);
  const std::vector<T> twiddle = testutil::TwiddleTable<T>(n);
  std::vector<T> scratch(n, marker);
  RunResult<T> r;
  r.ok = fn(std::span<T>(dst), std::span<const T>(src), std::span<const T>(twiddle),
            std::span<T>(scratch));
  r.clean = src == x && dst[n] == marker && dst[n + 1] == marker;
  if (!r.ok) {
    for (std::size_t i = 0; i < n; ++i) r.clean = r.clean && dst[i] == marker;
  }
  dst.resize(n);
  r.dst = std::move(dst);
  return r;
}

// IsFakeResult(dst): dst holds what an accepting fake writes.
template <Complex T>
bool IsFakeResult(const std::vector<T>& dst) {
  for (std::size_t i = 0; i < dst.size(); ++i) {
    if (dst[i] != FakeResult<T>(i)) return false;
  }
  return true;
}

}  // namespace ravel::fft::fft::simdfakes

#endif  // RAVEL_FFT_INTERNAL_FFT_SIMD_FAKES_TESTING_H_
