// File: ravel-dsp/dsp/window/window.h
//
// Sampled window functions of any length. One evaluator maps a position
// 0..1 to a window value for 33 window types (24 fixed cosine sums, Kaiser,
// Tukey, triangle, cosine, Welch, Lanczos, Gauss, a rectangle and a cosine
// sum with the caller's coefficients); `Generate` samples it, symmetric by
// default (position i / (length-1)) or periodic (i / length) with
// `WithPeriodic`. Other options are plain functions that edit the `config`
// of the call: the shape parameter, a half-window slope, inversion and
// removal of the mean.
//
//   auto w = ravel::dsp::window::Hann(1024, {ravel::dsp::window::WithPeriodic});
//   // w[k] = 0.5 - 0.5*cos(2*pi*k/1024)
//
// Generating allocates the result (set-up work, not for the audio thread).
// The spectral figures of merit of 19 types are in `metadataByType`, filled
// once by `InitMetadata` at start-up and read-only afterwards. Everything here
// may be called from any thread.
#ifndef RAVEL_DSP_DSP_WINDOW_WINDOW_H_
#define RAVEL_DSP_DSP_WINDOW_WINDOW_H_

#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace ravel::dsp::window {

// Type: the window type. Any other number is valid and gives all ones.
enum class Type : int {
  kRectangular = 0,
  kHann = 1,
  kHamming = 2,
  kBlackman = 3,
  kBlackmanHarris4 = 4,
  kFlatTop = 5,
  kKaiser = 6,        // beta = alpha
  kTukey = 7,         // taper fraction alpha
  kTriangle = 8,      // two formulas, see config::bartlett
  kCosine = 9,
  kWelch = 10,
  kLanczos = 11,      // c = (2a - 1) * alpha
  kGauss = 12,        // c = (2a - 1) * alpha
  kExactBlackman = 13,
  kBlackmanHarris3 = 14,
  kBlackmanNuttall = 15,
  kNuttallCTD = 16,
  kNuttallCFD = 17,
  kLawrey5 = 18,
  kLawrey6 = 19,
  kBurgess59 = 20,
  kBurgess71 = 21,
  kAlbrecht2 = 22,
  kAlbrecht3 = 23,
  kAlbrecht4 = 24,
  kAlbrecht5 = 25,
  kAlbrecht6 = 26,
  kAlbrecht7 = 27,
  kAlbrecht8 = 28,
  kAlbrecht9 = 29,
  kAlbrecht10 = 30,
  kAlbrecht11 = 31,
  kFreeCosine = 32,   // cosine sum over config::customCoeffs
};

// Slope: which part of the window is drawn.
enum class Slope : int {
  kWhole = 0,        // the window over the whole length
  kFirstHalf = 1,    // the window squeezed into the first half, then 1
  kSecondHalf = 2,   // 1, then the window squeezed into the second half
};

// config: the settings of one Generate call. Every call starts from these
// defaults; options edit them.
struct config {
  double alpha = 1;             // Kaiser beta, Tukey taper, Lanczos/Gauss scale
  bool periodic = false;        // divide by length instead of length - 1
  Slope slope = Slope::kWhole;  // any other value draws the whole window
  bool dcRemoval = false;       // subtract the mean of the result
  bool invert = false;          // every value v becomes 1 - v (done first)
  bool bartlett = false;        // triangle as 1 - |2a - 1|
  std::vector<double> customCoeffs;  // coefficients of Type::kFreeCosine
};

// Option: a function that edits the configuration. Options are applied in
// the order given; empty ones are skipped.
using Option = std::function<void(config&)>;

// WithPeriodic: the periodic option (sampling at i / length).
void WithPeriodic(config& c);

// Generate(type, length, options): the window of `length` points. Empty for
// a length of 0 or less; never fails. A length of 1 gives the value at
// position 0.
[[nodiscard]] std::vector<double> Generate(
    Type type, int length, std::initializer_list<Option> options = {});

// Hann(size, options): Generate of Type::kHann. A size of 0 or less gives the
// error "window size must be > 0: <size>" (the window would be empty).
[[nodiscard]] std::expected<std::vector<double>, base::Error> Hann(
    int size, std::initializer_list<Option> options = {});

// Metadata: spectral figures of merit of a window type.
struct Metadata {
  std::string_view Name;
  double ENBW;                 // equivalent noise bandwidth, bins
  double HighestSidelobe;      // dB
  double CoherentGain;
  double CoherentGainSquared;
};

// InitMetadata(): fills the metadata table (19 entries: types 0 to 17 and
// Type::kFreeCosine, whose figures are NaN). Idempotent and thread-safe; the
// module's start-up calls it so that no later reader fills it.
void InitMetadata();

// metadataByType(): the metadata table, read-only. Makes sure it is filled.
const std::map<Type, Metadata>& metadataByType();

}  // namespace ravel::dsp::window

#endif  // RAVEL_DSP_DSP_WINDOW_WINDOW_H_
