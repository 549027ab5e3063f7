// File: bench/bench.h
//
// The benchmark program's shared pieces: a store of measured figures that the
// sections fill while Google Benchmark runs, table printing, the processor's
// description, and the allocation counter.
//
// Every section registers its benchmarks with Google Benchmark (names like
// "fft/c64/oop/ours/1024") and, once all have run, prints its tables from the
// store. Figures that are not timings (accuracy, availability) are recorded
// by the sections themselves, outside the timed loops.
//
// Single-threaded: the store is written by the benchmark thread only.
#ifndef BENCH_BENCH_H_
#define BENCH_BENCH_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

// Timing: one benchmark's result, per iteration, in nanoseconds.
struct Timing {
  double realNs = 0;      // wall-clock time
  double cpuNs = 0;       // CPU time (of the process where the benchmark asks)
  std::int64_t iterations = 0;
  std::string error;      // set when the benchmark skipped itself
};

// RecordTiming(name, timing): stores the figure of one benchmark.
void RecordTiming(const std::string& name, Timing timing);

// FindTiming(name): the stored figure, or null when the benchmark did not run
// (filtered out, or not registered).
const Timing* FindTiming(const std::string& name);

// RecordNote(key, text), FindNote(key): free-form figures (accuracy, reasons
// a column is not available).
void RecordNote(const std::string& key, std::string text);
std::optional<std::string> FindNote(const std::string& key);

// Table: a text table with a header row, printed with aligned columns (the
// first column left-aligned, the others right-aligned).
class Table {
 public:
  explicit Table(std::vector<std::string> header) : header_(std::move(header)) {}
  void AddRow(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  bool Empty() const { return rows_.empty(); }
  void Print() const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// Fixed(value, digits), Sci(value): number formatting for table cells.
std::string Fixed(double value, int digits);
std::string Sci(double value);

// ProcessorName(): "model name" of /proc/cpuinfo (or "unknown").
std::string ProcessorName();

// FeatureLevel(): the FFT library's detected SIMD level and flags, e.g.
// "avx2 (SSE2 SSE3 SSSE3 SSE4.1 AVX AVX2 FMA)".
std::string FeatureLevel();

// Allocation counting (alloc_count.cpp): every malloc-family call of the
// process, the loaded bundle included, is counted while counting is on.
void StartCountingAllocations();
std::int64_t StopCountingAllocations();  // the count since Start

// CountedBytes: the usable bytes of the blocks handed out and of the blocks
// freed while counting was on (CountedAllocationBytes, after Stop).
struct CountedBytes {
  std::int64_t allocated = 0;
  std::int64_t freed = 0;
};
CountedBytes CountedAllocationBytes();

// The sections.
void RegisterFFTBenchmarks();
void PrintFFTTables();
void RegisterConvolutionBenchmarks();
void PrintConvolutionTable();
void RegisterPluginBenchmarks();
void PrintPluginTable();
void RegisterVecmathBenchmarks();
void PrintVecmathTable();
void RegisterPlanBenchmarks();
void PrintPlanTable();

}  // namespace bench

#endif  // BENCH_BENCH_H_
