// The partitioned convolution against a direct time-domain convolution in
// double, on both FFT engines. Fast plans come from codelet rows that this
// file registers (portable radix-2 routines that count their calls), ranked
// above every other row but usable only when the features allow SSE2. Tests
// of the general plans build the convolution with planChoice::kGeneral, so
// that every stage transforms through NewPlan although its size has a fast
// plan, and force generic features, which hides those rows from the general
// plans too.
//
// Allocation and lock counting comes from base/testutil; under the address
// and thread sanitizers (which bring their own allocator) those tests skip.
#include "ravel-dsp/dsp/conv/conv.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/testutil/counting.h"
#include "ravel-dsp/dsp/conv/conv_testing.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/kernels/dit.h"
#include "ravel-fft/internal/registry/registry.h"

namespace ravel::dsp::conv {
namespace {

namespace cpu = ::ravel::fft::cpu;
namespace registry = ::ravel::fft::registry;

// ---------------------------------------------------------------------------
// Codelet rows for the fast plans

std::atomic<long> gFastCalls{0};

bool countingForward(std::span<Complex64> dst, std::span<const Complex64> src,
                     std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  gFastCalls.fetch_add(1, std::memory_order_relaxed);
  return fft::kernels::ditForwardComplex64(dst, src, twiddle, scratch);
}

bool countingInverse(std::span<Complex64> dst, std::span<const Complex64> src,
                     std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  gFastCalls.fetch_add(1, std::memory_order_relaxed);
  return fft::kernels::ditInverseComplex64(dst, src, twiddle, scratch);
}

constexpr std::string_view kRowPrefix = "conv_test_dit";
constexpr int kLargestRowOrder = 16;  // rows for 2 .. 65536 points

// Registers the rows once per process, before the first test.
class FastCodeletRows : public ::testing::Environment {
 public:
  void SetUp() override {
    for (int k = 1; k <= kLargestRowOrder; ++k) {
      registry::CodeletEntry64 row;
      row.Size = std::int64_t{1} << k;
      row.Forward = countingForward;
      row.Inverse = countingInverse;
      row.Algorithm = fft::fftypes::KernelStrategy::kDIT;
      row.SIMDLevel = registry::SIMDLevel::kSSE2;   // hidden by ForceGeneric
      row.RankLevel = registry::SIMDLevel::kNEON;   // sorts above every real row
      row.Priority = 1000;
      row.KernelType = registry::KernelType::kDIT;
      row.Signature = std::string(kRowPrefix) + std::to_string(row.Size);
      registry::Registry64().Register(std::move(row));
    }
  }
};

[[maybe_unused]] ::testing::Environment* const kRows =
    ::testing::AddGlobalTestEnvironment(new FastCodeletRows);

// ---------------------------------------------------------------------------
// Choosing the engine

enum class Engine { kFast, kGeneral };

const char* EngineName(Engine e) { return e == Engine::kFast ? "Fast" : "General"; }

// EngineScope: while it lives, plans are made for the features the chosen
// engine's tests use (for kGeneral generic features, which hide the test
// rows).
class EngineScope {
 public:
  explicit EngineScope(Engine engine) {
    if (engine == Engine::kGeneral) {
      cpu::Features features = cpu::DetectFeatures();
      features.ForceGeneric = true;
      scoped_.emplace(features);
    }
  }

 private:
  std::optional<cpu::ScopedFeaturesForTesting> scoped_;
};

// PaddedLength(taps, minBlockOrder): taps rounded up to a whole block.
std::uint64_t PaddedLength(std::uint64_t taps, int minBlockOrder) {
  const std::uint64_t block = std::uint64_t{1} << minBlockOrder;
  return (taps + block - 1) / block * block;
}

// FastRowMismatch(layout): empty when the fast plan of every stage size of
// the layout binds a test row under the current features, else why not.
std::string FastRowMismatch(const std::vector<stageLayout>& layout) {
  for (const stageLayout& s : layout) {
    const std::int64_t n = std::int64_t{2} << s.order;
    auto fast = fft::NewFastPlan<Complex64>(n);
    if (!fast) return "no fast plan for " + std::to_string(n) + ": " + fast.error().Message();
    if (!fast->Algorithm().starts_with(kRowPrefix)) {
      return "the fast plan for " + std::to_string(n) + " binds " + fast->Algorithm();
    }
  }
  return "";
}

// Choice(engine): the stages' plan choice of the engine's tests.
planChoice Choice(Engine engine) {
  return engine == Engine::kFast ? planChoice::kFastWhenRegistered : planChoice::kGeneral;
}

// ExpectStagesOn(engine, conv): every stage of conv transforms through the
// chosen engine.
void ExpectStagesOn(Engine engine, const PartitionedConvolutionT& conv) {
  for (const partStageT& stage : convAccess::Stages(conv)) {
    EXPECT_EQ(stage.fft.fast.has_value(), engine == Engine::kFast) << "order " << stage.fftOrder;
    EXPECT_EQ(stage.fft.plan.has_value(), engine == Engine::kGeneral)
        << "order " << stage.fftOrder;
  }
}

// ---------------------------------------------------------------------------
// Signals and the oracle

// Noise(n, seed): n deterministic values uniform in [-1, 1), multiples of
// 2^-23 (exact in float).
std::vector<float> Noise(std::size_t n, std::uint64_t seed) {
  std::vector<float> out(n);
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  for (float& v : out) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const auto bits = static_cast<std::int64_t>(state >> 40);  // 24 bits
    v = static_cast<float>(static_cast<double>(bits - (1 << 23)) / (1 << 23));
  }
  return out;
}

// DirectConvolution(h, x): y[n] = sum_k h[k] x[n-k] in double, n < len(x).
std::vector<double> DirectConvolution(std::span<const float> h, std::span<const float> x) {
  std::vector<double> y(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    double sum = 0;
    const std::size_t taps = std::min(h.size(), n + 1);
    for (std::size_t k = 0; k < taps; ++k) {
      sum += static_cast<double>(h[k]) * static_cast<double>(x[n - k]);
    }
    y[n] = sum;
  }
  return y;
}

// kTolerance: the largest error allowed, relative to |h| |x frame| for each
// output sample (the norms of the kernel and of the input samples in the
// largest FFT frame that ends there): under a hundred float epsilons, the
// rounding of FFTs of up to 2^17 points with single-precision spectra.
constexpr double kTolerance = 1e-5;

// ExpectDelayedConvolution(got, h, x, latency, frame): got[n] is 0 for
// n < latency and (h * x)[n - latency] within float rounding after that;
// frame is the largest FFT size of the convolution.
void ExpectDelayedConvolution(std::span<const float> got, std::span<const float> h,
                              std::span<const float> x, std::size_t latency,
                              std::size_t frame) {
  ASSERT_EQ(got.size(), x.size());
  const std::vector<double> want = DirectConvolution(h, x);
  double hNorm = 0;
  for (float v : h) hNorm += static_cast<double>(v) * v;
  hNorm = std::sqrt(hNorm);
  // Prefix sums of x^2 give the energy of each frame.
  std::vector<double> energy(x.size() + 1, 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) energy[i + 1] = energy[i] + double(x[i]) * x[i];

  std::size_t zerosBad = 0;
  for (std::size_t n = 0; n < std::min(latency, got.size()); ++n) {
    if (got[n] != 0.0f) ++zerosBad;
  }
  EXPECT_EQ(zerosBad, 0u) << "the first " << latency << " outputs must be 0";

  double worst = 0;
  std::size_t worstAt = latency;
  for (std::size_t n = latency; n < got.size(); ++n) {
    const std::size_t m = n - latency;
    const std::size_t lo = m + 1 >= frame ? m + 1 - frame : 0;
    const double scale = hNorm * std::sqrt(std::max(energy[m + 1] - energy[lo], 0.0)) + 1e-30;
    const double ratio = std::abs(static_cast<double>(got[n]) - want[m]) / scale;
    if (std::isnan(ratio)) {
      worst = std::numeric_limits<double>::infinity();
      worstAt = n;
      break;
    }
    if (ratio > worst) {
      worst = ratio;
      worstAt = n;
    }
  }
  EXPECT_LE(worst, kTolerance) << "at output " << worstAt << ": got " << got[worstAt]
                               << ", want " << want[worstAt - latency];
}

// Feed(conv, x, sizes): the output of feeding x in calls of the given sizes,
// repeated cyclically (the last call takes what is left).
std::vector<float> Feed(PartitionedConvolutionT& conv, std::span<const float> x,
                        std::span<const std::size_t> sizes) {
  std::vector<float> y(x.size(), std::numeric_limits<float>::quiet_NaN());
  std::size_t at = 0;
  for (std::size_t call = 0; at < x.size(); ++call) {
    const std::size_t n = std::min(sizes[call % sizes.size()], x.size() - at);
    auto st = conv.ProcessBlock(x.subspan(at, n), std::span<float>(y).subspan(at, n));
    EXPECT_TRUE(st.has_value()) << st.error().Message();
    at += n;
  }
  return y;
}

// A mixture of call sizes: shorter and longer than a block, odd, and 0.
constexpr std::size_t kMixedSizes[] = {1, 0, 7, 100, 411, 64, 1000, 3, 2048, 33};

// ---------------------------------------------------------------------------
// Against the oracle, for a table of kernels and orders on both engines

struct Config {
  const char* name;
  std::size_t taps;
  int minOrder;
  int maxOrder;
  int stages;
};

constexpr Config kConfigs[] = {
    {"PlugIn", 512, 9, 9, 1},              // the plug-in's phase-shift filters
    {"FiveStages", 4096, 6, 12, 5},        // 6x2, 7, 8, 9, 10x3
    {"Uneven", 3000, 6, 12, 5},            // 6, 7, 8, 9, 10x2
    {"TwoStages", 512, 6, 9, 2},           // 6x2, 7x3
    {"SevenPartitions", 100, 4, 4, 1},     // 4x7
    {"SingleTap", 1, 1, 1, 1},             // latency 2, 4-point FFTs
    {"MaxAboveNeed", 512, 9, 14, 1},       // clamped to order 9
    {"ShorterThanABlock", 10, 6, 8, 1},
    {"ManySmallStages", 700, 2, 20, 6},    // orders 2 to 7
    {"OrderOne", 37, 1, 3, 3},
};

struct OracleCase {
  Config config;
  Engine engine;
  bool queueOutput;
};

void PrintTo(const OracleCase& c, std::ostream* os) {
  *os << c.config.name << ", " << EngineName(c.engine) << (c.queueOutput ? ", queueOutput" : "");
}

class ConvOracleTest : public ::testing::TestWithParam<OracleCase> {};

TEST_P(ConvOracleTest, MatchesTheDirectConvolutionDelayedByOneBlock) {
  const auto [c, engine, queueOutput] = GetParam();
  EngineScope scope(engine);
  const auto layout = partitionIR(PaddedLength(c.taps, c.minOrder), c.minOrder, c.maxOrder);
  ASSERT_FALSE(layout.empty());
  if (engine == Engine::kFast) {
    if (const std::string why = FastRowMismatch(layout); !why.empty()) FAIL() << why;
  }

  const std::vector<float> h = Noise(c.taps, 1);
  gFastCalls.store(0);
  auto conv = newPartitionedConvolution(h, c.minOrder, c.maxOrder, queueOutput, Choice(engine));
  ASSERT_TRUE(conv.has_value()) << conv.error().Message();
  ExpectStagesOn(engine, *conv);
  EXPECT_EQ(conv->Latency(), std::int64_t{1} << c.minOrder);
  EXPECT_EQ(conv->KernelLen(), static_cast<std::int64_t>(c.taps));
  EXPECT_EQ(conv->StageCount(), c.stages);

  // Long enough for every stage to run several times and for the whole
  // kernel to have passed over the input.
  const std::size_t largestFFT = std::size_t{2} << layout.back().order;
  const std::size_t n = std::max(4 * largestFFT, 2 * c.taps) + 3 * conv->Latency() + 37;
  const std::vector<float> x = Noise(n, 2);
  const std::vector<float> y = Feed(*conv, x, kMixedSizes);
  ExpectDelayedConvolution(y, h, x, static_cast<std::size_t>(conv->Latency()), largestFFT);

  if (engine == Engine::kFast) {
    EXPECT_GT(gFastCalls.load(), 0) << "the fast plans' codelets never ran";
  } else {
    EXPECT_EQ(gFastCalls.load(), 0) << "a registered codelet ran on the general path";
  }
}

std::vector<OracleCase> OracleCases() {
  std::vector<OracleCase> cases;
  for (const Config& c : kConfigs) {
    for (Engine e : {Engine::kFast, Engine::kGeneral}) {
      cases.push_back({c, e, false});
      if (c.stages > 1 || c.taps > (std::size_t{1} << c.minOrder)) cases.push_back({c, e, true});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, ConvOracleTest, ::testing::ValuesIn(OracleCases()),
    [](const ::testing::TestParamInfo<OracleCase>& info) {
      return std::string(info.param.config.name) + EngineName(info.param.engine) +
             (info.param.queueOutput ? "QueueOutput" : "");
    });

// Stage sizes above the largest codelet (65536 points) have no fast plan on
// any processor: the general plan is the only way.
TEST(ConvGeneralPlanTest, StagesBeyondTheCodeletSizesRunOnGeneralPlans) {
  const auto layout = partitionIR(PaddedLength(100, 16), 16, 16);
  ASSERT_EQ(layout, (std::vector<stageLayout>{{16, 0, 1}}));
  auto fast = fft::NewFastPlan<Complex64>(std::int64_t{1} << 17);
  ASSERT_FALSE(fast.has_value());
  EXPECT_TRUE(fast.error().Is(fft::ErrNotImplemented)) << fast.error().Message();

  const std::vector<float> h = Noise(100, 3);
  auto conv = NewPartitionedConvolution32(h, 16, 16);
  ASSERT_TRUE(conv.has_value()) << conv.error().Message();
  EXPECT_EQ(conv->Latency(), 65536);
  const std::vector<float> x = Noise(3 * 65536 + 11, 4);
  const std::size_t sizes[] = {8192};
  ExpectDelayedConvolution(Feed(*conv, x, sizes), h, x, 65536, 131072);
}

// ---------------------------------------------------------------------------
// The plug-in's configuration

class ConvPlugInTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    scope_.emplace(GetParam());
    if (GetParam() == Engine::kFast) {
      if (const std::string why = FastRowMismatch(partitionIR(512, 9, 9)); !why.empty()) {
        FAIL() << why;
      }
    }
  }

  // Build(h, minOrder, maxOrder): the plug-in's construction
  // (NewPartitionedConvolution32) on the fast engine; the same convolution
  // with every stage on a general plan on the general engine.
  std::expected<PartitionedConvolutionT, base::Error> Build(std::span<const float> h,
                                                            int minOrder, int maxOrder) const {
    auto conv = GetParam() == Engine::kFast
                    ? NewPartitionedConvolution32(h, minOrder, maxOrder)
                    : newPartitionedConvolution(h, minOrder, maxOrder, false, planChoice::kGeneral);
    if (conv) ExpectStagesOn(GetParam(), *conv);
    return conv;
  }

  std::optional<EngineScope> scope_;
};

TEST_P(ConvPlugInTest, AnImpulseKernelDelaysTheInputByExactly512Samples) {
  std::vector<float> h(512, 0.0f);
  h[0] = 1.0f;
  auto conv = Build(h, 9, 9);
  ASSERT_TRUE(conv.has_value()) << conv.error().Message();
  const std::vector<float> x = Noise(3000, 5);
  const std::size_t sizes[] = {300};
  const std::vector<float> y = Feed(*conv, x, sizes);
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(y[i], 0.0f) << i;
  for (std::size_t i = 512; i < y.size(); ++i) ASSERT_NEAR(y[i], x[i - 512], 1e-6) << i;
}

TEST_P(ConvPlugInTest, AnImpulseInputGivesTheKernelOneBlockLate) {
  const std::vector<float> h = Noise(512, 6);
  auto conv = Build(h, 9, 9);
  ASSERT_TRUE(conv.has_value()) << conv.error().Message();
  std::vector<float> x(2048, 0.0f);
  x[0] = 1.0f;
  const std::size_t sizes[] = {2048};
  const std::vector<float> y = Feed(*conv, x, sizes);
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(y[i], 0.0f) << i;
  for (std::size_t i = 0; i < 512; ++i) ASSERT_NEAR(y[512 + i], h[i], 1e-6) << i;
  for (std::size_t i = 1024; i < y.size(); ++i) ASSERT_NEAR(y[i], 0.0f, 1e-6) << i;
}

// The output does not depend on how the stream is cut into calls: every
// cutting gives the very same samples as one call per 512 samples, and they
// match the oracle.
TEST_P(ConvPlugInTest, TheOutputDoesNotDependOnHowTheInputIsCut) {
  const std::vector<float> h = Noise(512, 7);
  const std::vector<float> x = Noise(3 * 8192 + 123, 8);
  auto reference = Build(h, 9, 9);
  ASSERT_TRUE(reference.has_value());
  const std::size_t blocks[] = {512};
  const std::vector<float> want = Feed(*reference, x, blocks);
  ExpectDelayedConvolution(want, h, x, 512, 1024);

  const std::vector<std::vector<std::size_t>> cuttings = {
      {1, 100, 411}, {32}, {256}, {1000}, {8192}, {1}, {511, 513, 0}, {x.size()}};
  for (const auto& sizes : cuttings) {
    auto conv = Build(h, 9, 9);
    ASSERT_TRUE(conv.has_value());
    const std::vector<float> got = Feed(*conv, x, sizes);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
    EXPECT_EQ(differ, 0u) << "call sizes starting with " << sizes[0];
  }

  // In place: the output overwrites the input of the same call.
  auto conv = Build(h, 9, 9);
  ASSERT_TRUE(conv.has_value());
  std::vector<float> buffer = x;
  for (std::size_t at = 0; at < buffer.size(); at += 1000) {
    const std::size_t n = std::min<std::size_t>(1000, buffer.size() - at);
    const std::span<float> part = std::span<float>(buffer).subspan(at, n);
    ASSERT_TRUE(conv->ProcessBlock(part, part).has_value());
  }
  EXPECT_EQ(buffer, want);
}

// Reset forgets the history, the block position and the stage counters: what
// follows is what a fresh convolution gives.
TEST_P(ConvPlugInTest, ResetReturnsToTheStateAfterConstruction) {
  for (const Config& c : {kConfigs[0], kConfigs[1]}) {
    const std::vector<float> h = Noise(c.taps, 9);
    auto used = Build(h, c.minOrder, c.maxOrder);
    auto fresh = Build(h, c.minOrder, c.maxOrder);
    ASSERT_TRUE(used.has_value() && fresh.has_value());
    const std::size_t odd[] = {333};
    Feed(*used, Noise(5 * 1024 + 333, 10), odd);  // mid-block, stages mid-cycle
    used->Reset();
    const std::vector<float> x = Noise(9000, 11);
    EXPECT_EQ(Feed(*used, x, kMixedSizes), Feed(*fresh, x, kMixedSizes)) << c.name;
  }
}

// ProcessBlock allocates nothing and takes no lock once the convolution is
// built, whatever the call sizes.
TEST_P(ConvPlugInTest, ProcessingAllocatesNothingAndTakesNoLock) {
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "counting is off under the sanitizers";
  for (const Config& c : {kConfigs[0], kConfigs[1], kConfigs[2]}) {
    const std::vector<float> h = Noise(c.taps, 12);
    auto conv = Build(h, c.minOrder, c.maxOrder);
    ASSERT_TRUE(conv.has_value());
    const std::vector<float> x = Noise(20000, 13);
    std::vector<float> y(x.size());
    base::testutil::CountingScope counting;
    bool ok = true;
    std::size_t at = 0;
    for (std::size_t call = 0; at < x.size(); ++call) {
      const std::size_t n = std::min(kMixedSizes[call % std::size(kMixedSizes)], x.size() - at);
      ok = conv->ProcessBlock(std::span(x).subspan(at, n), std::span(y).subspan(at, n))
               .has_value() && ok;
      at += n;
    }
    ok = conv->ProcessBlock({}, {}).has_value() && ok;
    conv->Reset();
    counting.Stop();
    EXPECT_TRUE(ok);
    EXPECT_EQ(counting.allocations(), 0) << c.name;
    EXPECT_EQ(counting.locks(), 0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConvPlugInTest,
                         ::testing::Values(Engine::kFast, Engine::kGeneral),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return std::string(EngineName(info.param));
                         });

// ---------------------------------------------------------------------------
// Partitioning

struct WorkedPartition {
  std::uint64_t taps;
  int minOrder;
  int maxOrder;
  std::vector<stageLayout> stages;
};

TEST(ConvPartitionTest, WorkedPartitions) {
  const WorkedPartition cases[] = {
      {512, 9, 9, {{9, 0, 1}}},
      {4096, 6, 12, {{6, 0, 2}, {7, 128, 1}, {8, 256, 1}, {9, 512, 1}, {10, 1024, 3}}},
      {3000, 6, 12, {{6, 0, 1}, {7, 64, 1}, {8, 192, 1}, {9, 448, 1}, {10, 960, 2}}},
      {512, 6, 9, {{6, 0, 2}, {7, 128, 3}}},
      {100, 4, 4, {{4, 0, 7}}},
      {512, 9, 14, {{9, 0, 1}}},
      {1, 1, 1, {{1, 0, 1}}},
  };
  for (const WorkedPartition& c : cases) {
    const std::uint64_t padded = PaddedLength(c.taps, c.minOrder);
    EXPECT_EQ(partitionIR(padded, c.minOrder, c.maxOrder), c.stages)
        << c.taps << " taps, orders " << c.minOrder << ", " << c.maxOrder;
    auto conv = NewPartitionedConvolution32(Noise(c.taps, 14), c.minOrder, c.maxOrder);
    ASSERT_TRUE(conv.has_value()) << conv.error().Message();
    EXPECT_EQ(conv->StageCount(), static_cast<int>(c.stages.size()));
    EXPECT_EQ(conv->Latency(), std::int64_t{1} << c.minOrder);
  }
}

// For every kernel length and pair of orders the stages cover the padded
// kernel exactly once, only the last partition reaches past the last tap, and
// every output range lies inside the output buffer (so no addition of a stage
// run is ever skipped).
TEST(ConvPartitionTest, StagesCoverThePaddedKernelOnceAndStayInsideTheOutput) {
  for (int minOrder = 1; minOrder <= 8; ++minOrder) {
    const std::uint64_t block = std::uint64_t{1} << minOrder;
    for (int maxOrder = minOrder; maxOrder <= 13; ++maxOrder) {
      for (std::uint64_t taps = 1; taps <= 2100; ++taps) {
        const std::uint64_t padded = PaddedLength(taps, minOrder);
        const auto layout = partitionIR(padded, minOrder, maxOrder);
        ASSERT_FALSE(layout.empty());
        std::uint64_t next = 0;
        for (std::size_t s = 0; s < layout.size(); ++s) {
          const stageLayout& st = layout[s];
          const std::uint64_t size = std::uint64_t{1} << st.order;
          ASSERT_EQ(st.order, minOrder + static_cast<int>(s));
          ASSERT_LE(st.order, maxOrder);
          ASSERT_EQ(st.start, next);
          ASSERT_GE(st.count, 1u);
          if (s + 1 < layout.size()) {
            ASSERT_LE(st.count, 2u);
          }
          for (std::uint64_t p = 0; p < st.count; ++p) {
            const std::uint64_t first = st.start + p * size;
            const bool last = s + 1 == layout.size() && p + 1 == st.count;
            if (!last) {
              ASSERT_LE(first + size, taps);
            }
            // Where a run adds its results: once per stage with a delay
            // line, once per partition without one.
            for (bool delayLine : {false, true}) {
              const std::uint64_t at = delayLine ? st.start : first;
              ASSERT_GE(block + at, size);
              ASSERT_LE(block + at, padded);
            }
          }
          next = st.start + st.count * size;
        }
        ASSERT_EQ(next, padded) << taps << " taps, orders " << minOrder << ", " << maxOrder;
        ASSERT_LT(layout.back().start, taps);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Errors

struct OrderError {
  int minOrder;
  int maxOrder;
  const char* message;
};

TEST(ConvErrorTest, BadBlockOrdersFailWithTheirTexts) {
  const std::vector<float> h = Noise(512, 15);
  const OrderError cases[] = {
      {0, 3, "conv: invalid block order: minBlockOrder must be >= 1, got 0"},
      {-7, 3, "conv: invalid block order: minBlockOrder must be >= 1, got -7"},
      {INT_MIN, INT_MIN, "conv: invalid block order: minBlockOrder must be >= 1, got -2147483648"},
      {5, 4, "conv: invalid block order: maxBlockOrder (4) must be >= minBlockOrder (5)"},
      {9, -1, "conv: invalid block order: maxBlockOrder (-1) must be >= minBlockOrder (9)"},
      // Orders whose block sizes would overflow or could not be allocated.
      {25, 25, "conv: invalid block order: minBlockOrder must be <= 24, got 25"},
      {62, 62, "conv: invalid block order: minBlockOrder must be <= 24, got 62"},
      {63, 63, "conv: invalid block order: minBlockOrder must be <= 24, got 63"},
      {64, 100, "conv: invalid block order: minBlockOrder must be <= 24, got 64"},
      {INT_MAX, INT_MAX,
       "conv: invalid block order: minBlockOrder must be <= 24, got 2147483647"},
  };
  for (const OrderError& c : cases) {
    auto conv = NewPartitionedConvolution32(h, c.minOrder, c.maxOrder);
    ASSERT_FALSE(conv.has_value()) << c.minOrder << ", " << c.maxOrder;
    EXPECT_EQ(conv.error().Message(), c.message);
    EXPECT_TRUE(conv.error().Is(ErrInvalidBlockOrder));
    EXPECT_FALSE(conv.error().Is(ErrEmptyImpulseResponse));
  }
}

TEST(ConvErrorTest, AnEmptyKernelIsTheSentinelItselfBeforeAnyOrderCheck) {
  for (const auto& [minOrder, maxOrder] : {std::pair{9, 9}, std::pair{0, -1}, std::pair{70, 70}}) {
    auto conv = NewPartitionedConvolution32({}, minOrder, maxOrder);
    ASSERT_FALSE(conv.has_value());
    EXPECT_EQ(conv.error().Message(), "conv: empty impulse response");
    EXPECT_TRUE(conv.error().Is(ErrEmptyImpulseResponse));
    EXPECT_TRUE(conv.error().Wrapped().empty());
    EXPECT_FALSE(conv.error().Is(ErrInvalidBlockOrder));
  }
}

// A kernel of 2^27 - 64 taps would need partitions of order 26 (FFTs of 2^27
// points); with a maximum order above the limit that is an order error, found
// before any tap is read or any buffer allocated (the taps here are untouched
// address space).
TEST(ConvErrorTest, AKernelNeedingPartitionsAboveTheLimitIsAnOrderError) {
  const std::size_t taps = (std::size_t{1} << 27) - 64;
  void* area = mmap(nullptr, taps * sizeof(float), PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  const std::span<const float> kernel(static_cast<const float*>(area), taps);
  auto conv = NewPartitionedConvolution32(kernel, 6, 40);
  munmap(area, taps * sizeof(float));
  ASSERT_FALSE(conv.has_value());
  EXPECT_EQ(conv.error().Message(),
            "conv: invalid block order: partition order 26 (maxBlockOrder 40) must be <= 24");
  EXPECT_TRUE(conv.error().Is(ErrInvalidBlockOrder));
}

// Buffers that cannot be allocated give an order error, not an exception.
TEST(ConvErrorTest, BuffersThatCannotBeAllocatedGiveAnOrderError) {
  if (!base::testutil::kCountingAvailable) GTEST_SKIP() << "allocation failures need the counting operator new";
  // 100000 taps at order 4: thousands of tiny spectra and one output buffer
  // of 400000 bytes, the only allocation that fails.
  const std::vector<float> h = Noise(100000, 16);
  auto conv = [&] {
    base::testutil::FailingAllocations failing(300000);
    return NewPartitionedConvolution32(h, 4, 4);
  }();
  ASSERT_FALSE(conv.has_value());
  EXPECT_EQ(conv.error().Message(),
            "conv: invalid block order: buffers for 100000 taps at block orders 4 to 4 cannot be "
            "allocated");
  EXPECT_TRUE(conv.error().Is(ErrInvalidBlockOrder));
  // Without the failure the same kernel builds.
  EXPECT_TRUE(NewPartitionedConvolution32(h, 4, 4).has_value());
}

// Unequal lengths fail with both lengths and change nothing; two empty
// arrays are a valid call that changes nothing either.
TEST(ConvErrorTest, UnequalLengthsFailAndChangeNothing) {
  const std::vector<float> h = Noise(4096, 17);
  auto used = NewPartitionedConvolution32(h, 6, 12);
  auto fresh = NewPartitionedConvolution32(h, 6, 12);
  ASSERT_TRUE(used.has_value() && fresh.has_value());
  const std::vector<float> x = Noise(7000, 18);
  const std::size_t first[] = {1111};
  EXPECT_EQ(Feed(*used, std::span(x).first(1111), first),
            Feed(*fresh, std::span(x).first(1111), first));

  std::vector<float> in(5, 0.25f), out(6, -3.0f);
  auto st = used->ProcessBlock(in, out);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "conv: buffer length mismatch: input length 5 != output length 6");
  EXPECT_TRUE(st.error().Is(ErrLengthMismatch));
  EXPECT_EQ(out, std::vector<float>(6, -3.0f));
  std::vector<float> big(600, 1.0f);
  EXPECT_FALSE(used->ProcessBlock(big, std::span(out).first(0)).has_value());
  EXPECT_TRUE(used->ProcessBlock({}, {}).has_value());

  const std::span<const float> rest = std::span(x).subspan(1111);
  EXPECT_EQ(Feed(*used, rest, kMixedSizes), Feed(*fresh, rest, kMixedSizes));
}

// ---------------------------------------------------------------------------
// Independent instances on separate threads

TEST(ConvConcurrentTest, InstancesOnSeparateThreadsAreIndependent) {
  const std::vector<float> h = Noise(4096, 19);
  const std::vector<float> x = Noise(12000, 20);
  auto serial = NewPartitionedConvolution32(h, 6, 12);
  ASSERT_TRUE(serial.has_value());
  const std::vector<float> want = Feed(*serial, x, kMixedSizes);

  constexpr int kThreads = 4;
  std::vector<std::vector<float>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto conv = NewPartitionedConvolution32(h, 6, 12);  // built concurrently too
      if (!conv) return;
      const std::size_t sizes[] = {static_cast<std::size_t>(32 << t)};
      got[t] = Feed(*conv, x, sizes);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], want) << "thread " << t;
}

}  // namespace
}  // namespace ravel::dsp::conv
