// The partitioned convolution on the FFT codelets of each processor level,
// forced in process: the plug-in's filter (512 taps, 1024-point
// transforms) and a kernel of several stages, against a direct time-domain
// convolution in double. A binary of its own, so that no test rows of the
// convolution's other tests sit above the library's codelets; only the
// feature sets this processor can execute run, the others are reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ravel-dsp/dsp/conv/conv.h"
#include "ravel-fft/fft.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/cpu/testutil/feature_sets.h"

namespace ravel::dsp::conv {
namespace {

namespace cpu = ::ravel::fft::cpu;
namespace fs = ::ravel::fft::cpu::testutil;

// Noise(n, seed): n deterministic values uniform in [-1, 1), multiples of
// 2^-23.
std::vector<float> Noise(std::size_t n, std::uint64_t seed) {
  std::vector<float> out(n);
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  for (float& v : out) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const auto bits = static_cast<std::int64_t>(state >> 40);
    v = static_cast<float>(static_cast<double>(bits - (1 << 23)) / (1 << 23));
  }
  return out;
}

// Worst(got, h, x, latency): the largest |got[n] - (h * x)[n - latency]|
// over |h| |x| (direct sums in double); infinity for a non-zero output
// before the latency or a NaN.
double Worst(std::span<const float> got, std::span<const float> h, std::span<const float> x,
             std::size_t latency) {
  double hNorm = 0, xNorm = 0;
  for (float v : h) hNorm += double{v} * v;
  for (float v : x) xNorm += double{v} * v;
  const double scale = std::sqrt(hNorm) * std::sqrt(xNorm);
  double worst = 0;
  for (std::size_t n = 0; n < got.size(); ++n) {
    double want = 0;
    if (n >= latency) {
      const std::size_t m = n - latency;
      for (std::size_t k = 0; k < h.size() && k <= m; ++k) want += double{h[k]} * x[m - k];
    }
    const double err = std::abs(double{got[n]} - want) / scale;
    if (std::isnan(err) || (n < latency && got[n] != 0.0f)) return INFINITY;
    worst = std::max(worst, err);
  }
  return worst;
}

struct Level {
  const char* name;
  cpu::Features features;
  const char* fast1024;  // the row the fast plan of 1024 points binds
};

class ConvLevelTest : public ::testing::TestWithParam<Level> {
 protected:
  void SetUp() override {
    if (!fs::ProcessorRuns(GetParam().features)) {
      GTEST_SKIP() << "this processor lacks feature set " << GetParam().name;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(
    Levels, ConvLevelTest,
    ::testing::Values(Level{"sse2", fs::SSE2Features(), "dit1024_radix8ladder_generic"},
                      Level{"sse3", fs::SSE3Features(), "dit1024_radix4_sse3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ConvLevelTest, MatchesTheDirectConvolution) {
  const cpu::ScopedFeaturesForTesting scoped(GetParam().features);
  auto fast = fft::NewFastPlan<Complex64>(1024);
  ASSERT_TRUE(fast.has_value());
  EXPECT_EQ(fast->Algorithm(), GetParam().fast1024);
  struct Shape {
    std::size_t taps;
    int minOrder, maxOrder;
  };
  for (const Shape& s : {Shape{512, 9, 9}, Shape{3000, 6, 12}}) {
    SCOPED_TRACE(s.taps);
    const std::vector<float> h = Noise(s.taps, 1);
    auto conv = newPartitionedConvolution(h, s.minOrder, s.maxOrder, false);
    ASSERT_TRUE(conv.has_value()) << conv.error().Message();
    const std::vector<float> x = Noise(3 * s.taps + 2000, 2);
    std::vector<float> y(x.size());
    for (std::size_t at = 0; at < x.size(); at += 300) {
      const std::size_t n = std::min<std::size_t>(300, x.size() - at);
      ASSERT_TRUE(conv->ProcessBlock(std::span(x).subspan(at, n), std::span(y).subspan(at, n))
                      .has_value());
    }
    EXPECT_LT(Worst(y, h, x, static_cast<std::size_t>(conv->Latency())), 1e-6);
  }
}

}  // namespace
}  // namespace ravel::dsp::conv
