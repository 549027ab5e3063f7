// The benchmark program: registers the four sections with Google Benchmark,
// runs them (Google Benchmark's flags apply: --benchmark_filter,
// --benchmark_min_time, --benchmark_repetitions, ...), then prints the
// tables. With repetitions, each figure is the median of the repetitions.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/startup.h"
#include "bench/bench.h"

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

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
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

  bench::collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  bench::PrintFFTTables();
  bench::PrintConvolutionTable();
  bench::PrintPluginTable();
  bench::PrintVecmathTable();
  benchmark::Shutdown();
  return 0;
}
