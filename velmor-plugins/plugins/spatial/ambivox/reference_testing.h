// Test support for the Ambivox tests: an independent model of the four
// editions (the phase-shift filter computed from its formula, a direct
// time-domain convolution and the matrices, all in double) and deterministic
// test signals.
#ifndef VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_REFERENCE_TESTING_H_
#define VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_REFERENCE_TESTING_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace velmor::plugins::ambivox::testing_reference {

using Channels = std::vector<std::vector<float>>;

constexpr int kLatency = 768;

// Taps(): the 512 filter taps from their formula: for odd d in -255..255,
// float(float(float(2 / (pi d)) * w[256 + d]) * 1.8f) with the periodic
// 1024-point Hann window w[k] = 0.5 - 0.5 cos(2 pi k / 1024); 0 elsewhere.
inline std::vector<float> Taps() {
  std::vector<float> taps(512, 0.0f);
  for (int d = -255; d <= 255; d += 2) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (256 + d) / 1024.0);
    const float g = static_cast<float>(2.0 / (std::numbers::pi * d));
    const float t = static_cast<float>(double{g} * w);
    taps[256 + d] = t * 1.8f;
  }
  return taps;
}

// kInputBound: the largest input magnitude the editions take unchanged, 2^100;
// larger finite samples are read as +-kInputBound.
constexpr float kInputBound = 0x1p+100f;

// Safe(x): the sample as the editions read it (non-finite values are 0,
// finite ones limited to +-kInputBound).
inline double Safe(float x) { return std::isfinite(x) ? std::clamp(x, -kInputBound, kInputBound) : 0.0; }

// Edition numbers as the factory lists them.
enum Edition { kSQEncode = 0, kSQDecode = 1, kQSEncode = 2, kQSDecodeRetained = 3 };

inline int InputsOf(int edition) { return (edition & 1) != 0 ? 2 : 4; }
inline int OutputsOf(int edition) { return (edition & 1) != 0 ? 4 : 2; }

// Reference(edition, in): the outputs of the edition for the whole input
// stream, in double. The encoders phase-shift inputs 2 and 3, the decoders
// inputs 0 and 1; direct paths lag by 768 samples and the filtered paths by
// 512 (the convolution) plus the filter's own centre. The QS encoder's
// totals are a LF + b RF + a j(LB) + b j(RB) and b LF + a RF - b j(LB) - a
// j(RB).
inline std::vector<std::vector<double>> Reference(int edition, const Channels& in) {
  const double k = static_cast<double>(0.70710677f);
  const double a = 0.924, b = 0.383;
  const size_t n = in.empty() ? 0 : in[0].size();
  std::vector<std::vector<double>> out(OutputsOf(edition), std::vector<double>(n, 0.0));
  if (edition == kQSDecodeRetained) {
    for (size_t t = 0; t < n; ++t) {
      const double l = Safe(in[0][t]), r = Safe(in[1][t]);
      out[0][t] = b * r + a * l;
      out[1][t] = a * r + b * l;
      out[2][t] = -out[0][t];
      out[3][t] = out[1][t];
    }
    return out;
  }
  const std::vector<float> taps = Taps();
  const int shifted = edition == kSQDecode ? 0 : 2;
  auto direct = [&](int j, size_t t) { return t >= kLatency ? Safe(in[j][t - kLatency]) : 0.0; };
  auto filtered = [&](int c, size_t t) {
    double sum = 0;
    for (size_t m = 0; m < taps.size(); ++m) {
      if (t < 512 + m) break;
      sum += double{taps[m]} * Safe(in[shifted + c][t - 512 - m]);
    }
    return sum;
  };
  for (size_t t = 0; t < n; ++t) {
    const double h0 = filtered(0, t), h1 = filtered(1, t);
    if (edition == kSQEncode) {
      out[0][t] = direct(0, t) + k * direct(3, t) - k * h0;
      out[1][t] = direct(1, t) - k * direct(2, t) + k * h1;
    } else if (edition == kSQDecode) {
      out[0][t] = direct(0, t);
      out[1][t] = direct(1, t);
      out[2][t] = k * h0 - k * direct(1, t);
      out[3][t] = k * direct(0, t) - k * h1;
    } else {
      out[0][t] = a * direct(0, t) + b * direct(1, t) + a * h0 + b * h1;
      out[1][t] = b * direct(0, t) + a * direct(1, t) - b * h0 - a * h1;
    }
  }
  return out;
}

// Noise(channels, n, seed): uniform noise in [-1, 1) with a few NaN and
// infinite samples sprinkled in (which the editions read as 0).
inline Channels Noise(int channels, size_t n, uint32_t seed) {
  Channels out(channels, std::vector<float>(n));
  uint32_t state = seed * 2654435761u + 12345u;
  for (int c = 0; c < channels; ++c) {
    for (size_t t = 0; t < n; ++t) {
      state = state * 1664525u + 1013904223u;
      out[c][t] = static_cast<float>(static_cast<double>(state >> 8) / 8388608.0 - 1.0);
    }
    out[c][(97 * (c + 1)) % n] = std::numeric_limits<float>::quiet_NaN();
    out[c][(1531 * (c + 1)) % n] = std::numeric_limits<float>::infinity();
    out[c][(3001 * (c + 1)) % n] = -std::numeric_limits<float>::infinity();
  }
  return out;
}

// kTolerance: the largest difference allowed between an output sample and
// the reference: a few single-precision rounding steps of outputs up to about
// 3 in magnitude (the FFT convolution's rounding stays below 1e-6 there).
constexpr double kTolerance = 2e-6;

}  // namespace velmor::plugins::ambivox::testing_reference

#endif  // VELMOR_PLUGINS_PLUGINS_SPATIAL_AMBIVOX_REFERENCE_TESTING_H_
