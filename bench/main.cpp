// The benchmark program: registers the four sections with Google Benchmark,
// runs them (Google Benchmark's flags apply: --benchmark_filter,
// --benchmark_min_time, --benchmark_repetitions, ...), then prints the
// tables. With repetitions, each figure is the median of the repetitions.
//
// AMBIVOX_BENCH_LEVEL (bench/run --level=...) forces the FFT library's
// feature level in this process: generic, sse2, sse3, avx2 or avx512. It is
// installed through the library's feature override before anything else
// runs, so every plan (and the convolution built on them) picks its kernels
// as on a processor with that level and nothing above it; the loaded bundle
// and the vector-math forms keep their own detection. A level this
// processor lacks, or an unknown name, stops the program with status 2.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/startup.h"
#include "bench/bench.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/registry/registry.h"

namespace bench {
namespace {

// collector: keeps each benchmark's figure in the store and shows progress
// on a terminal instead of Google Benchmark's own rows.
class collector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool repeated = run.repetitions > 1;
      if (!run.error_occurred) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
        if (run.run_type == Run::RT_Iteration && repeated) continue;
      }
      Timing t;
      t.realNs = run.GetAdjustedRealTime();
      t.cpuNs = run.GetAdjustedCPUTime();
      t.iterations = run.iterations;
      if (run.error_occurred) t.error = run.error_message;
      const std::string& name = run.run_name.function_name;
      RecordTiming(name, t);
      if (tty_) std::fprintf(stderr, "\r\033[K%s", name.c_str());
    }
  }

  void Finalize() override {
    if (tty_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  bool tty_ = isatty(2) != 0;
};

// ForceLevel(name): installs the feature override of the named level (the
// processor's own record with every flag above the level cleared); false,
// with a message, for an unknown level or one this processor lacks.
bool ForceLevel(std::string_view name) {
  namespace fft = ravel::fft;
  using fft::registry::SIMDLevel;
  fft::cpu::Features f = fft::cpu::DetectFeatures();
  std::optional<SIMDLevel> level;
  if (name == "generic") {
    f.ForceGeneric = true;
  } else if (name == "sse2") {
    level = SIMDLevel::kSSE2;
    f.HasSSE3 = f.HasSSSE3 = f.HasSSE41 = false;
    f.HasAVX = f.HasAVX2 = f.HasFMA = f.HasAVX512 = false;
  } else if (name == "sse3") {
    level = SIMDLevel::kSSE3;
    f.HasAVX = f.HasAVX2 = f.HasFMA = f.HasAVX512 = false;
  } else if (name == "avx2") {
    level = SIMDLevel::kAVX2;
    f.HasAVX512 = false;
  } else if (name == "avx512") {
    level = SIMDLevel::kAVX512;
  } else {
    std::fprintf(stderr, "ambivox_bench: unknown feature level \"%.*s\" (generic, sse2, sse3, "
                 "avx2, avx512)\n", static_cast<int>(name.size()), name.data());
    return false;
  }
  if (level && !fft::registry::SupportsLevel(*level, f)) {
    std::fprintf(stderr, "ambivox_bench: this processor lacks feature level %.*s\n",
                 static_cast<int>(name.size()), name.data());
    return false;
  }
  fft::cpu::SetFeaturesForTesting(f);
  return true;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  if (const char* level = std::getenv("AMBIVOX_BENCH_LEVEL"); level != nullptr && *level != 0) {
    if (!bench::ForceLevel(level)) return 2;
  }
  base::ModuleStartup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::printf("# Ambivox benchmarks\n\n");
  std::printf("Processor: %s (%ld logical processors online)\n",
              bench::ProcessorName().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("Feature level: %s\n\n", bench::FeatureLevel().c_str());
  std::fflush(stdout);

  bench::RegisterFFTBenchmarks();
  bench::RegisterConvolutionBenchmarks();
  bench::RegisterPluginBenchmarks();
  bench::RegisterVecmathBenchmarks();
  bench::RegisterPlanBenchmarks();

  bench::collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  bench::PrintFFTTables();
  bench::PrintConvolutionTable();
  bench::PrintPluginTable();
  bench::PrintVecmathTable();
  bench::PrintPlanTable();
  benchmark::Shutdown();
  return 0;
}
