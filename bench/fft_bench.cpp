// Table 1: complex FFTs, ours against FFTW.
//
// For every size and precision one case holds three 64-byte aligned buffers
// (src and dst for out-of-place transforms, work for in-place ones), our
// Plan, our FastPlan where the registry has the size, and FFTW's plans made
// with FFTW_MEASURE on those very buffers. Every side transforms the same
// input in the same buffers, so alignment and cache state are alike.
//
// Out of place, the timed loop transforms src into dst again and again. In
// place, it transforms work again and again: the values grow by about
// sqrt(n) per transform and after a few dozen transforms are no longer
// finite. Neither side's speed depends on the values (no input is
// subnormal), and restoring the input inside the loop would time a copy.
//
// Accuracy is measured once per case, outside the timed loops: the forward
// transform of Noise(n) against a long-double reference (a naive DFT, or a
// radix-2 FFT above 4096 points), as a relative RMS error.
#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/memory/memory.h"
#include "ravel-fft/testutil/reference.h"

namespace bench {
namespace {

using ravel::fft::Complex128;
using ravel::fft::Complex64;
namespace testutil = ravel::fft::testutil;
namespace memory = ravel::fft::memory;

constexpr std::uint64_t kNoiseSeed = 11;

// The sizes of the table: every power of two from 4 to 65536, then a few
// that are not (composite with small factors, primes).
std::vector<std::int64_t> Sizes() {
  std::vector<std::int64_t> sizes;
  for (std::int64_t n = 4; n <= 65536; n *= 2) sizes.push_back(n);
  for (std::int64_t n : {60, 97, 1000, 2310, 4099, 7001, 65537}) sizes.push_back(n);
  return sizes;
}

// fftwOf<T>: FFTW's interface of one precision.
template <class T>
struct fftwOf;

template <>
struct fftwOf<Complex64> {
  using Plan = fftwf_plan;
  static constexpr const char* kName = "c64";
  static Plan Make(std::int64_t n, Complex64* in, Complex64* out) {
    return fftwf_plan_dft_1d(static_cast<int>(n), reinterpret_cast<fftwf_complex*>(in),
                             reinterpret_cast<fftwf_complex*>(out), FFTW_FORWARD, FFTW_MEASURE);
  }
  static void Execute(Plan p) { fftwf_execute(p); }
  static void Destroy(Plan p) { fftwf_destroy_plan(p); }
};

template <>
struct fftwOf<Complex128> {
  using Plan = fftw_plan;
  static constexpr const char* kName = "c128";
  static Plan Make(std::int64_t n, Complex128* in, Complex128* out) {
    return fftw_plan_dft_1d(static_cast<int>(n), reinterpret_cast<fftw_complex*>(in),
                            reinterpret_cast<fftw_complex*>(out), FFTW_FORWARD, FFTW_MEASURE);
  }
  static void Execute(Plan p) { fftw_execute(p); }
  static void Destroy(Plan p) { fftw_destroy_plan(p); }
};

// The long-double reference of Noise(n): Noise agrees in both precisions,
// so one reference serves both.
const std::vector<testutil::LongComplex>& Reference(std::int64_t n) {
  static std::map<std::int64_t, std::vector<testutil::LongComplex>> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    const auto x = testutil::Noise<Complex128>(static_cast<std::size_t>(n), kNoiseSeed);
    it = cache.emplace(n, testutil::ReferenceTransform(std::span<const Complex128>(x), false))
             .first;
  }
  return it->second;
}

std::string Key(const char* precision, bool inPlace, const char* side, std::int64_t n) {
  return std::string("fft/") + precision + (inPlace ? "/ip/" : "/oop/") + side + "/" +
         std::to_string(n);
}

template <class T>
struct fftCase {
  using FFTW = fftwOf<T>;

  explicit fftCase(std::int64_t size)
      : n(size), src(size), dst(size), work(size),
        noise(testutil::Noise<T>(static_cast<std::size_t>(size), kNoiseSeed)) {
    // FFTW_MEASURE overwrites the buffers while it plans: plan first.
    fftwOOP = FFTW::Make(n, src.data(), dst.data());
    fftwIP = FFTW::Make(n, work.data(), work.data());
    if (auto p = ravel::fft::NewPlan<T>(n)) {
      plan.emplace(std::move(*p));
    } else {
      planError = p.error().Message();
    }
    if (auto f = ravel::fft::NewFastPlan<T>(n)) fast.emplace(std::move(*f));
    measureAccuracy();
  }
  ~fftCase() {
    FFTW::Destroy(fftwOOP);
    FFTW::Destroy(fftwIP);
  }
  fftCase(const fftCase&) = delete;
  fftCase& operator=(const fftCase&) = delete;

  void restore() {
    std::copy(noise.begin(), noise.end(), src.begin());
    std::copy(noise.begin(), noise.end(), work.begin());
  }

  // Runs one side once, in place or not, on the noise input.
  template <class F>
  void accuracy(const char* side, bool inPlace, F&& transform) {
    restore();
    std::fill(dst.begin(), dst.end(), T{});
    const std::string err = transform();
    std::string note;
    if (!err.empty()) {
      note = "error: " + err;
    } else {
      const std::span<const T> got = inPlace ? std::span<const T>(work) : std::span<const T>(dst);
      note = Sci(static_cast<double>(testutil::RelativeRMSError(got, Reference(n))));
    }
    RecordNote(Key(FFTW::kName, inPlace, side, n) + "/err", note);
  }

  void measureAccuracy() {
    for (bool inPlace : {false, true}) {
      std::span<T> out = inPlace ? std::span<T>(work) : std::span<T>(dst);
      std::span<const T> in = inPlace ? std::span<const T>(work) : std::span<const T>(src);
      if (plan) {
        accuracy("ours", inPlace, [&] {
          auto st = plan->Forward(out, in);
          return st ? std::string() : st.error().Message();
        });
      }
      if (fast) {
        accuracy("fast", inPlace, [&] {
          fast->Forward(out, in);
          return std::string();
        });
      }
      accuracy("fftw", inPlace, [&] {
        FFTW::Execute(inPlace ? fftwIP : fftwOOP);
        return std::string();
      });
    }
    restore();
  }

  std::int64_t n;
  memory::AlignedBuffer<T> src, dst, work;
  std::vector<T> noise;
  typename FFTW::Plan fftwOOP = nullptr, fftwIP = nullptr;
  std::optional<ravel::fft::Plan<T>> plan;
  std::string planError;
  std::optional<ravel::fft::FastPlan<T>> fast;
};

// GetCase<T>(n): the case of one size, built on first use (outside any timed
// loop) and kept for the whole run.
template <class T>
fftCase<T>& GetCase(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<fftCase<T>>> cases;
  auto& slot = cases[n];
  if (!slot) slot = std::make_unique<fftCase<T>>(n);
  return *slot;
}

template <class T>
void benchOurs(benchmark::State& state, std::int64_t n, bool inPlace) {
  auto& c = GetCase<T>(n);
  if (!c.plan) {
    state.SkipWithError(("NewPlan: " + c.planError).c_str());
    return;
  }
  c.restore();
  const std::span<T> out = inPlace ? std::span<T>(c.work) : std::span<T>(c.dst);
  const std::span<const T> in = inPlace ? std::span<const T>(c.work) : std::span<const T>(c.src);
  bool ok = true;
  for (auto _ : state) {
    ok &= c.plan->Forward(out, in).has_value();
  }
  if (!ok) state.SkipWithError("Forward reported an error");
}

template <class T>
void benchFast(benchmark::State& state, std::int64_t n, bool inPlace) {
  auto& c = GetCase<T>(n);
  c.restore();
  const std::span<T> out = inPlace ? std::span<T>(c.work) : std::span<T>(c.dst);
  const std::span<const T> in = inPlace ? std::span<const T>(c.work) : std::span<const T>(c.src);
  for (auto _ : state) {
    c.fast->Forward(out, in);
  }
}

template <class T>
void benchFFTW(benchmark::State& state, std::int64_t n, bool inPlace) {
  auto& c = GetCase<T>(n);
  c.restore();
  const auto plan = inPlace ? c.fftwIP : c.fftwOOP;
  for (auto _ : state) {
    fftwOf<T>::Execute(plan);
  }
}

template <class T>
void registerPrecision() {
  const char* p = fftwOf<T>::kName;
  for (bool inPlace : {false, true}) {
    for (std::int64_t n : Sizes()) {
      // The fast plan exists only where the codelet registry has the size.
      bool hasFast = false;
      if ((n & (n - 1)) == 0) {
        if (auto f = ravel::fft::NewFastPlan<T>(n)) {
          hasFast = true;
        } else {
          RecordNote(Key(p, inPlace, "fast", n) + "/na", f.error().Message());
        }
      }
      benchmark::RegisterBenchmark(Key(p, inPlace, "ours", n).c_str(), benchOurs<T>, n, inPlace)
          ->Unit(benchmark::kNanosecond)
          ->UseRealTime();
      if (hasFast) {
        benchmark::RegisterBenchmark(Key(p, inPlace, "fast", n).c_str(), benchFast<T>, n, inPlace)
            ->Unit(benchmark::kNanosecond)
            ->UseRealTime();
      }
      benchmark::RegisterBenchmark(Key(p, inPlace, "fftw", n).c_str(), benchFFTW<T>, n, inPlace)
          ->Unit(benchmark::kNanosecond)
          ->UseRealTime();
    }
  }
}

std::string NsCell(const Timing* t) {
  if (t == nullptr) return "-";
  if (!t->error.empty()) return "failed";
  return Fixed(t->realNs, t->realNs < 100 ? 1 : 0);
}

std::string RatioCell(const Timing* a, const Timing* b) {
  if (a == nullptr || b == nullptr || !a->error.empty() || !b->error.empty() || b->realNs <= 0) {
    return "-";
  }
  return Fixed(a->realNs / b->realNs, 2);
}

// printPrecision<T>(title, headed): the precision's tables; the section
// heading goes first, once, before the first table that has rows.
template <class T>
void printPrecision(const char* title, bool* headed) {
  const char* p = fftwOf<T>::kName;
  for (bool inPlace : {false, true}) {
    Table table({"n", "Plan ns", "FastPlan ns", "FFTW ns", "Plan/FFTW", "FastPlan/FFTW",
                 "Plan error", "FastPlan error", "FFTW error"});
    bool anyFast = false;
    std::string fastReason;
    for (std::int64_t n : Sizes()) {
      const Timing* ours = FindTiming(Key(p, inPlace, "ours", n));
      const Timing* fast = FindTiming(Key(p, inPlace, "fast", n));
      const Timing* fftw = FindTiming(Key(p, inPlace, "fftw", n));
      if (ours == nullptr && fftw == nullptr && fast == nullptr) continue;
      const auto na = FindNote(Key(p, inPlace, "fast", n) + "/na");
      if (na && fastReason.empty()) fastReason = *na;
      anyFast |= fast != nullptr;
      auto err = [&](const char* side) {
        return FindNote(Key(p, inPlace, side, n) + "/err").value_or("-");
      };
      const bool fastNA = fast == nullptr;
      table.AddRow({std::to_string(n), NsCell(ours), fastNA ? "n/a" : NsCell(fast), NsCell(fftw),
                    RatioCell(ours, fftw), fastNA ? "n/a" : RatioCell(fast, fftw), err("ours"),
                    fastNA ? "n/a" : err("fast"), err("fftw")});
    }
    if (table.Empty()) continue;
    if (!*headed) {
      std::printf("## 1. FFT, complex, forward (FFTW %s, plans made with FFTW_MEASURE)\n\n",
                  fftw_version);
      *headed = true;
    }
    std::printf("### FFT, %s, %s: ns per forward transform, ratio ours/FFTW, relative RMS error\n\n",
                title, inPlace ? "in place" : "out of place");
    table.Print();
    if (!anyFast && !fastReason.empty()) {
      std::printf("FastPlan: n/a for every size (NewFastPlan: %s).\n\n", fastReason.c_str());
    }
  }
}

}  // namespace

void RegisterFFTBenchmarks() {
  registerPrecision<Complex64>();
  registerPrecision<Complex128>();
}

void PrintFFTTables() {
  bool headed = false;
  printPrecision<Complex64>("single precision", &headed);
  printPrecision<Complex128>("double precision", &headed);
}

}  // namespace bench
