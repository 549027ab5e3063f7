// Table 2: the partitioned convolution against zita-convolver.
//
// Both sides convolve the same noise stream with the plug-in's 512-tap
// phase-shift filter, in one partition of 512 taps (our block orders 9/9;
// zita-convolver with minimum and maximum partition 512), fed in host blocks
// of each size. zita-convolver takes at most one partition per process()
// call, so host blocks above 512 samples go in as several calls of 512.
//
// zita-convolver computes a partition longer than its process() size in a
// thread of its own (here: host blocks below 512), and in the calling thread
// otherwise. The CPU time is therefore that of the whole process (every
// thread), for both sides alike, and zita-convolver runs with
// process(sync = true), so each block's work is finished inside the timed
// loop: without it, a loop that does not wait for the thread has its
// partitions skipped as late. Its FFTW plans are made with FFTW_MEASURE.
#include <sched.h>
#include <unistd.h>
#include <zita-convolver.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "ravel-dsp/dsp/conv/conv.h"
#include "velmor-plugins/plugins/spatial/ambivox/ambivox.h"

namespace bench {
namespace {

constexpr int kBlockSizes[] = {32, 64, 256, 512, 1024, 8192};
constexpr std::size_t kTaps = 512;
constexpr std::uint32_t kPartition = 512;
constexpr std::size_t kStreamLen = 1 << 16;  // samples of input, cycled

// The plug-in's phase-shift filter (its own function), or empty.
std::vector<float> PhaseShiftKernel() {
  auto taps = velmor::plugins::ambivox::makeKernel();
  return taps ? std::move(*taps) : std::vector<float>();
}

// Deterministic noise in [-0.5, 0.5).
std::vector<float> NoiseStream() {
  std::vector<float> x(kStreamLen);
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  for (float& v : x) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<float>(static_cast<double>(s >> 40) / 16777216.0 - 0.5);
  }
  return x;
}

const std::vector<float>& Input() {
  static const std::vector<float> x = NoiseStream();
  return x;
}

std::string Key(const char* side, int block) {
  return std::string("conv/") + side + "/" + std::to_string(block);
}

// Each side keeps one convolver per host block size for the whole run
// (Google Benchmark calls a benchmark several times), made on first use
// outside the timed loop.
ravel::dsp::conv::PartitionedConvolutionT* OursFor(int block, std::string* error) {
  static std::map<int, std::unique_ptr<ravel::dsp::conv::PartitionedConvolutionT>> made;
  auto& slot = made[block];
  if (!slot) {
    const std::vector<float> taps = PhaseShiftKernel();
    if (taps.size() != kTaps) {
      *error = "the plug-in's filter is not available";
      made.erase(block);
      return nullptr;
    }
    auto conv = ravel::dsp::conv::NewPartitionedConvolution32(taps, 9, 9);
    if (!conv) {
      *error = conv.error().Message();
      made.erase(block);
      return nullptr;
    }
    slot = std::make_unique<ravel::dsp::conv::PartitionedConvolutionT>(std::move(*conv));
  }
  return slot.get();
}

std::map<int, std::unique_ptr<Convproc>>& ZitaInstances() {
  static std::map<int, std::unique_ptr<Convproc>> made;
  return made;
}

// The process() call size: the host block, but at most one partition.
std::uint32_t ZitaQuantum(int block) {
  return std::min<std::uint32_t>(static_cast<std::uint32_t>(block), kPartition);
}

Convproc* ZitaFor(int block, std::string* error) {
  auto& slot = ZitaInstances()[block];
  if (!slot) {
    std::vector<float> taps = PhaseShiftKernel();
    if (taps.size() != kTaps) {
      *error = "the plug-in's filter is not available";
      ZitaInstances().erase(block);
      return nullptr;
    }
    auto conv = std::make_unique<Convproc>();
    conv->set_options(Convproc::OPT_FFTW_MEASURE);
    if (conv->configure(1, 1, kTaps, ZitaQuantum(block), kPartition, kPartition, 0.0f) != 0 ||
        conv->impdata_create(0, 0, 1, taps.data(), 0, static_cast<int32_t>(kTaps)) != 0 ||
        conv->start_process(0, SCHED_OTHER) != 0) {
      *error = "zita-convolver configuration failed";
      ZitaInstances().erase(block);
      return nullptr;
    }
    slot = std::move(conv);
  }
  return slot.get();
}

// StopZita(): ends every zita-convolver instance. A level thread marks
// itself idle just before its last touch of the instance's semaphores, so
// it gets time to leave before cleanup frees them.
void StopZita() {
  for (auto& [block, conv] : ZitaInstances()) {
    conv->stop_process();
    do {
      usleep(20000);
    } while (!conv->check_stop());
    usleep(20000);
    conv->cleanup();
  }
  ZitaInstances().clear();
}

void benchOurs(benchmark::State& state, int block) {
  std::string error;
  auto* conv = OursFor(block, &error);
  if (conv == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<float>& in = Input();
  std::vector<float> out(static_cast<std::size_t>(block));
  const std::size_t b = static_cast<std::size_t>(block);
  std::size_t pos = 0;
  bool ok = true;
  for (auto _ : state) {
    ok &= conv->ProcessBlock(std::span<const float>(in).subspan(pos, b), out).has_value();
    pos += b;
    if (pos + b > in.size()) pos = 0;
  }
  benchmark::DoNotOptimize(out.data());
  if (!ok) state.SkipWithError("ProcessBlock reported an error");
}

void benchZita(benchmark::State& state, int block) {
  std::string error;
  Convproc* conv = ZitaFor(block, &error);
  if (conv == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::uint32_t quantum = ZitaQuantum(block);
  const std::vector<float>& in = Input();
  std::vector<float> out(static_cast<std::size_t>(block));
  const std::size_t b = static_cast<std::size_t>(block);
  std::size_t pos = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < b; k += quantum) {
      std::memcpy(conv->inpdata(0), in.data() + pos + k, quantum * sizeof(float));
      conv->process(true);
      std::memcpy(out.data() + k, conv->outdata(0), quantum * sizeof(float));
    }
    pos += b;
    if (pos + b > in.size()) pos = 0;
  }
  benchmark::DoNotOptimize(out.data());
}

}  // namespace

void RegisterConvolutionBenchmarks() {
  for (int block : kBlockSizes) {
    benchmark::RegisterBenchmark(Key("ours", block).c_str(), benchOurs, block)
        ->Unit(benchmark::kNanosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(Key("zita", block).c_str(), benchZita, block)
        ->Unit(benchmark::kNanosecond)
        ->MeasureProcessCPUTime();
  }
}

void PrintConvolutionTable() {
  StopZita();
  Table table({"host block", "ours CPU ns/sample", "zita CPU ns/sample", "ours/zita",
               "ours wall ns/sample", "zita wall ns/sample"});
  for (int block : kBlockSizes) {
    const Timing* ours = FindTiming(Key("ours", block));
    const Timing* zita = FindTiming(Key("zita", block));
    if (ours == nullptr && zita == nullptr) continue;
    auto cell = [&](const Timing* t, bool cpu) -> std::string {
      if (t == nullptr) return "-";
      if (!t->error.empty()) return "failed: " + t->error;
      return Fixed((cpu ? t->cpuNs : t->realNs) / block, 2);
    };
    std::string ratio = "-";
    if (ours != nullptr && zita != nullptr && ours->error.empty() && zita->error.empty() &&
        zita->cpuNs > 0) {
      ratio = Fixed(ours->cpuNs / zita->cpuNs, 2);
    }
    table.AddRow({std::to_string(block), cell(ours, true), cell(zita, true), ratio,
                  cell(ours, false), cell(zita, false)});
  }
  if (table.Empty()) return;
  std::printf(
      "## 2. Convolution: 512-tap filter in one 512-sample partition (orders 9/9), against "
      "zita-convolver %d.%d\n\n",
      ZITA_CONVOLVER_MAJOR_VERSION, ZITA_CONVOLVER_MINOR_VERSION);
  std::printf(
      "CPU ns per sample (every thread of the process), ratio ours/zita; wall-clock ns per "
      "sample.\nBelow 512, zita-convolver computes the partition in its own thread and the "
      "caller waits for it.\n\n");
  table.Print();
}

}  // namespace bench
