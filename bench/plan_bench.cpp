// Table 5: what building a plan costs, ours against FFTW.
//
// For each size and precision: the heap a plan's construction leaves behind
// (bytes handed out minus bytes freed while it ran, by the allocation
// counter, which sees FFTW's allocations too) and the wall-clock time it
// takes. Our side builds two plans of the size one after the other: the
// first also fills the process-wide tables a length needs (bit-reversal
// table, engine caches), the second shows what each further plan of the
// size costs; the first plan is destroyed only after the second is built.
// FFTW builds with FFTW_ESTIMATE and with FFTW_MEASURE on its own buffers,
// each after forgetting its wisdom (so neither reuses the other's planning).
// The buffers a caller would transform are not counted on either side; the
// ratio column is the held bytes over one n-element array of the precision.
//
// Each size is one benchmark ("plan/c64/1024"); it runs once, as planning
// an FFTW_MEASURE plan of 2^20 points takes seconds.
#include <fftw3.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "ravel-fft/fft.h"

namespace bench {
namespace {

using ravel::fft::Complex128;
using ravel::fft::Complex64;

constexpr std::int64_t kSizes[] = {1024, 4099, 65536, std::int64_t{1} << 20};

// cost: one construction.
struct cost {
  std::int64_t heldBytes = 0;  // handed out minus freed
  double ms = 0;
};

// measure(build): runs build() between the counters and a clock.
template <class F>
cost measure(F&& build) {
  const auto t0 = std::chrono::steady_clock::now();
  StartCountingAllocations();
  build();
  (void)StopCountingAllocations();
  const auto t1 = std::chrono::steady_clock::now();
  const CountedBytes b = CountedAllocationBytes();
  return {b.allocated - b.freed, std::chrono::duration<double, std::milli>(t1 - t0).count()};
}

template <class T>
struct fftwOf;

template <>
struct fftwOf<Complex64> {
  static constexpr const char* kName = "c64";
  // Build(n, flags, measured): forgets the wisdom, hands measured() the
  // planning call on fresh buffers, then destroys the plan and the buffers.
  template <class Measured>
  static void Build(std::int64_t n, unsigned flags, Measured&& measured) {
    auto* in = fftwf_alloc_complex(static_cast<std::size_t>(n));
    auto* out = fftwf_alloc_complex(static_cast<std::size_t>(n));
    fftwf_forget_wisdom();
    fftwf_plan p = nullptr;
    measured([&] { p = fftwf_plan_dft_1d(static_cast<int>(n), in, out, FFTW_FORWARD, flags); });
    fftwf_destroy_plan(p);
    fftwf_free(in);
    fftwf_free(out);
  }
};

template <>
struct fftwOf<Complex128> {
  static constexpr const char* kName = "c128";
  template <class Measured>
  static void Build(std::int64_t n, unsigned flags, Measured&& measured) {
    auto* in = fftw_alloc_complex(static_cast<std::size_t>(n));
    auto* out = fftw_alloc_complex(static_cast<std::size_t>(n));
    fftw_forget_wisdom();
    fftw_plan p = nullptr;
    measured([&] { p = fftw_plan_dft_1d(static_cast<int>(n), in, out, FFTW_FORWARD, flags); });
    fftw_destroy_plan(p);
    fftw_free(in);
    fftw_free(out);
  }
};

// row: the figures of one size and precision.
struct row {
  std::optional<cost> first, further, estimate, measured;
  std::string error;
};

std::map<std::string, row>& rows() {
  static std::map<std::string, row> r;
  return r;
}

std::string Key(const char* precision, std::int64_t n) {
  return std::string("plan/") + precision + "/" + std::to_string(n);
}

template <class T>
void benchPlan(benchmark::State& state, std::int64_t n) {
  row& r = rows()[Key(fftwOf<T>::kName, n)];
  for (auto _ : state) {
    std::optional<ravel::fft::Plan<T>> first, further;
    r.first = measure([&] {
      if (auto p = ravel::fft::NewPlan<T>(n)) first.emplace(std::move(*p));
    });
    r.further = measure([&] {
      if (auto p = ravel::fft::NewPlan<T>(n)) further.emplace(std::move(*p));
    });
    if (!first || !further) r.error = "NewPlan failed";
    first.reset();
    further.reset();
    fftwOf<T>::Build(n, FFTW_ESTIMATE, [&](auto build) { r.estimate = measure(build); });
    fftwOf<T>::Build(n, FFTW_MEASURE, [&](auto build) { r.measured = measure(build); });
  }
  if (!r.error.empty()) state.SkipWithError(r.error.c_str());
}

std::string Bytes(std::int64_t b) {
  const double v = static_cast<double>(b);
  if (b >= (std::int64_t{1} << 20)) return Fixed(v / (1 << 20), 1) + " MiB";
  if (b >= 1024) return Fixed(v / 1024, 1) + " KiB";
  return std::to_string(b) + " B";
}

std::string Ms(const std::optional<cost>& c) { return c ? Fixed(c->ms, 3) : "-"; }
std::string Held(const std::optional<cost>& c) { return c ? Bytes(c->heldBytes) : "-"; }
std::string Ratio(const std::optional<cost>& c, double data) {
  return c ? Fixed(static_cast<double>(c->heldBytes) / data, 2) : "-";
}

}  // namespace

void RegisterPlanBenchmarks() {
  for (std::int64_t n : kSizes) {
    benchmark::RegisterBenchmark(Key("c64", n).c_str(), benchPlan<Complex64>, n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Key("c128", n).c_str(), benchPlan<Complex128>, n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
}

void PrintPlanTable() {
  if (rows().empty()) return;
  std::printf("## 5. Plan construction: heap held and build time, ours against FFTW\n\n");
  std::printf("Held: bytes handed out minus bytes freed while the plan was built (FFTW's\n"
              "allocations counted the same way). x data: held over one n-element array.\n"
              "Ours, first: the first plan of the size in the process (it also fills the\n"
              "shared tables of the length); further: a second plan of the size.\n\n");
  Table table({"precision", "n", "ours first", "x data", "ms", "ours further", "ms",
               "ESTIMATE", "x data", "ms", "MEASURE", "ms", "first / ESTIMATE",
               "further / ESTIMATE"});
  for (const char* p : {"c64", "c128"}) {
    for (std::int64_t n : kSizes) {
      auto it = rows().find(Key(p, n));
      if (it == rows().end()) continue;
      const row& r = it->second;
      const double data = static_cast<double>(n) * (std::string(p) == "c64" ? 8 : 16);
      auto speed = [&](const std::optional<cost>& c) {
        return c && r.estimate && r.estimate->ms > 0 ? Fixed(c->ms / r.estimate->ms, 2)
                                                     : std::string("-");
      };
      table.AddRow({p, std::to_string(n), Held(r.first), Ratio(r.first, data), Ms(r.first),
                    Held(r.further), Ms(r.further), Held(r.estimate), Ratio(r.estimate, data),
                    Ms(r.estimate), Held(r.measured), Ms(r.measured), speed(r.first),
                    speed(r.further)});
    }
  }
  table.Print();
  std::printf("\n");
}

}  // namespace bench
