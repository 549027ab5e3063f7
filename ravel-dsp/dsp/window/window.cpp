/*
 * Turns a window type and a list of options into sampled values. Generate applies the options to a
 * fresh configuration, then passes each sample position to evalWindow, which remaps it for the
 * slope and picks a closed formula or a cosine sum. postProcess runs last, over the finished
 * vector, because the mean needs all samples. Hann takes the same path after a length check that
 * reports an error where Generate would return an empty vector. The functions share only constant
 * tables, so concurrent calls do not affect each other.
 */
#include "ravel-dsp/dsp/window/window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "base/format.h"

namespace ravel::dsp::window {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Coefficients c0, c1, ... of the cosine sums, c_k weighting cos(2*pi*k*a).
constexpr std::array<double, 2> hannCoeffs = {0.5, -0.5};
constexpr std::array<double, 2> hammingCoeffs = {0.54, -0.46};
constexpr std::array<double, 3> blackmanCoeffs = {0.42, -0.5, 0.08};
constexpr std::array<double, 4> blackmanHarris4Coeffs = {0.35875, -0.48829, 0.14128,
                                                         -0.01168};
constexpr std::array<double, 5> flatTopCoeffs = {0.21557895, -0.41663158, 0.277263158,
                                                 -0.083578947, 0.006947368};
constexpr std::array<double, 3> exactBlackmanCoeffs = {0.42659, -0.49656, 0.076849};
constexpr std::array<double, 3> blackmanHarris3Coeffs = {0.42323, -0.49755, 0.07922};
constexpr std::array<double, 4> blackmanNuttallCoeffs = {0.3635819, -0.4891775,
                                                         0.1365995, -0.0106411};
constexpr std::array<double, 4> nuttallCTDCoeffs = {0.355768, -0.487396, 0.144232,
                                                    -0.012604};
constexpr std::array<double, 4> nuttallCFDCoeffs = {0.338946, -0.481973, 0.161054,
                                                    -0.018027};
constexpr std::array<double, 5> lawrey5Coeffs = {0.323215218, -0.471492057, 0.17553428,
                                                 -0.02849699, 0.001261357};
constexpr std::array<double, 6> lawrey6Coeffs = {0.29309794, -0.45394848, 0.20226297,
                                                 -0.04801175, 0.00559536, -0.00019845};
constexpr std::array<double, 3> burgess59Coeffs = {0.392478, -0.47901, 0.1284};
constexpr std::array<double, 3> burgess71Coeffs = {0.4243801, -0.4973406, 0.0782793};
// Sets 2 to 6 hold the same numbers as the Hann, Burgess71, BlackmanNuttall, Lawrey5 and Lawrey6
// arrays, but as separate copies: a change to one does not reach the other.
constexpr std::array<double, 2> albrecht2Coeffs = {0.5, -0.5};
constexpr std::array<double, 3> albrecht3Coeffs = {0.4243801, -0.4973406, 0.0782793};
constexpr std::array<double, 4> albrecht4Coeffs = {0.3635819, -0.4891775, 0.1365995,
                                                   -0.0106411};
constexpr std::array<double, 5> albrecht5Coeffs = {0.323215218, -0.471492057,
                                                   0.17553428, -0.02849699, 0.001261357};
constexpr std::array<double, 6> albrecht6Coeffs = {0.29309794, -0.45394848, 0.20226297,
                                                   -0.04801175, 0.00559536, -0.00019845};
constexpr std::array<double, 7> albrecht7Coeffs = {
    0.27122036, -0.433444612, 0.21800412, -0.065785343, 0.01164061, -0.00130752,
    0.00006771};
constexpr std::array<double, 8> albrecht8Coeffs = {
    0.2533178, -0.412242, 0.225257, -0.078915, 0.018104, -0.002758, 0.000254, -0.000009};
constexpr std::array<double, 9> albrecht9Coeffs = {0.238289,  -0.391879, 0.227211,
                                                   -0.087655, 0.024601,  -0.004791,
                                                   0.000654,  -0.000059, 0.000002};
constexpr std::array<double, 10> albrecht10Coeffs = {
    0.225585, -0.373067, 0.2249,    -0.092907, 0.030477,
    -0.007189, 0.001238, -0.000149, 0.000012,  -0.0000005};
constexpr std::array<double, 11> albrecht11Coeffs = {
    0.214736,  -0.356168, 0.219839,  -0.095537, 0.035363,  -0.009749,
    0.002004,  -0.000311, 0.000033,  -0.000002, 0.00000008};

// The fixed coefficient set of a cosine-sum type; empty for other types.
std::span<const double> fixedCoeffs(Type type) {
  switch (type) {
    case Type::kHann: return hannCoeffs;
    case Type::kHamming: return hammingCoeffs;
    case Type::kBlackman: return blackmanCoeffs;
    case Type::kBlackmanHarris4: return blackmanHarris4Coeffs;
    case Type::kFlatTop: return flatTopCoeffs;
    case Type::kExactBlackman: return exactBlackmanCoeffs;
    case Type::kBlackmanHarris3: return blackmanHarris3Coeffs;
    case Type::kBlackmanNuttall: return blackmanNuttallCoeffs;
    case Type::kNuttallCTD: return nuttallCTDCoeffs;
    case Type::kNuttallCFD: return nuttallCFDCoeffs;
    case Type::kLawrey5: return lawrey5Coeffs;
    case Type::kLawrey6: return lawrey6Coeffs;
    case Type::kBurgess59: return burgess59Coeffs;
    case Type::kBurgess71: return burgess71Coeffs;
    case Type::kAlbrecht2: return albrecht2Coeffs;
    case Type::kAlbrecht3: return albrecht3Coeffs;
    case Type::kAlbrecht4: return albrecht4Coeffs;
    case Type::kAlbrecht5: return albrecht5Coeffs;
    case Type::kAlbrecht6: return albrecht6Coeffs;
    case Type::kAlbrecht7: return albrecht7Coeffs;
    case Type::kAlbrecht8: return albrecht8Coeffs;
    case Type::kAlbrecht9: return albrecht9Coeffs;
    case Type::kAlbrecht10: return albrecht10Coeffs;
    case Type::kAlbrecht11: return albrecht11Coeffs;
    // The empty span tells evalWindow that there is no sum to evaluate; it then returns 1.
    default: return {};
  }
}

// cosineFromCoeffs: sum of c_k * cos(2*pi*a*k), accumulated from k = 0 up.
// The grouping is fixed (angle (a*2pi)*k, each step c_k*cos(angle) + s):
// filters built from these windows depend on the exact values.
double cosineFromCoeffs(std::span<const double> coeffs, double a) {
  const double y = a * kTwoPi;
  double s = 0;
  // An empty span would give 0 here, which is why evalWindow tests for that case first. For Hann
  // at a = 0.5 the steps are 0.5, then -0.5 * cos(pi) + 0.5 = 1.
  for (std::size_t k = 0; k < coeffs.size(); ++k) {
    s = coeffs[k] * std::cos(y * static_cast<double>(k)) + s;
  }
  return s;
}

// besselI0: modified Bessel function of order 0 by the polynomial
// approximations of Abramowitz and Stegun 9.8.1 (|x| < 3.75, relative error
// below 1.6e-7) and 9.8.2 (beyond, below 1.9e-7).
double besselI0(double x) {
  const double ax = std::fabs(x);
  // This branch also covers x = 0, where it gives exactly 1; the other form would divide by zero
  // there.
  if (ax < 3.75) {
    double t = x / 3.75;
    t *= t;
    return 1.0 + t * (3.5156229 +
                      t * (3.0899424 +
                           t * (1.2067492 +
                                t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
  }
  const double t = 3.75 / ax;
  const double poly =
      0.39894228 +
      t * (0.01328592 +
           t * (0.00225319 +
                t * (-0.00157565 +
                     t * (0.00916281 +
                          t * (-0.02057706 +
                               t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
  return std::exp(ax) / std::sqrt(ax) * poly;
}

// Ratio of two Bessel values: at the centre r is 0 and arg equals beta, giving 1, while at the
// edges arg is 0, giving 1 / besselI0(beta). A beta of 0 or less gives a flat window.
double kaiserAt(double a, double alpha) {
  const double beta = alpha;
  if (beta <= 0) return 1;
  const double r = 2 * a - 1;
  // Rounding could push 1 - r * r slightly below zero, and the square root would then be NaN.
  const double arg = beta * std::sqrt(std::max(0.0, 1 - r * r));
  return besselI0(arg) / besselI0(beta);
}

// Cosine tapers at both ends with a flat top between them; alpha is the share of the length that
// the two tapers take together. The limits are handled first: 0 or less is a rectangle, which also
// keeps the division by r valid, and 1 or more is a full Hann window.
double tukeyAt(double a, double alpha) {
  const double r = alpha;
  if (r <= 0) return 1;
  if (r >= 1) return cosineFromCoeffs(hannCoeffs, a);
  // With r = 0.5 the rise ends at a = 0.25 and the fall starts after 0.75. At a = 0.125, u is 0.5
  // and the rise gives (cos(-pi/2) + 1) / 2 = 0.5; at a = 0.875, u is 3.5 and the fall gives
  // (cos(pi/2) + 1) / 2 = 0.5.
  const double u = 2 * a / r;
  if (a < r / 2) return (std::cos((u - 1) * kPi) + 1) * 0.5;
  if (a <= 1 - r / 2) return 1;
  return (std::cos((u - 2 / r + 1) * kPi) + 1) * 0.5;
}

double evalWindow(Type type, const config& cfg, double x) {
  double a = x;
  // A half slope squeezes the entire window, rise and fall, into its half. With kFirstHalf, x =
  // 0.25 maps to the centre a = 0.5; with kSecondHalf, x = 0.75 does. The other half returns 1
  // before the type is looked at.
  if (cfg.slope == Slope::kFirstHalf) {
    if (x >= 0.5) return 1;
    a = 2 * x;
  } else if (cfg.slope == Slope::kSecondHalf) {
    if (x <= 0.5) return 1;
    a = 2 * x - 1;
  }
  a = std::clamp(a, 0.0, 1.0);

  switch (type) {
    case Type::kRectangular:
      return 1;
    case Type::kKaiser:
      return kaiserAt(a, cfg.alpha);
    case Type::kTukey:
      return tukeyAt(a, cfg.alpha);
    case Type::kTriangle:
      // Both formulas describe the same triangle (a = 0.25 gives 0.5 either way) but round
      // differently, so swapping them can change the last bits of a result.
      if (cfg.bartlett) return 1 - std::fabs(2 * a - 1);
      return a <= 0.5 ? 2 * a : (1 - a) * 2;
    case Type::kCosine:
      return std::sin(kPi * a);
    case Type::kWelch: {
      const double d = a - 0.5;
      // A parabola that is 1 at the centre and 0 at the edges: a = 0 gives d = -0.5 and 1 - (-0.5)
      // * (-2) = 0.
      return 1 - d * (4 * d);
    }
    case Type::kLanczos: {
      const double c = (2 * a - 1) * cfg.alpha;
      // The limit of sin(pi c) / (pi c) at zero, reached at the centre or with alpha 0; the
      // division below would give NaN.
      if (c == 0) return 1;
      return std::sin(kPi * c) / (kPi * c);
    }
    case Type::kGauss: {
      const double c = (2 * a - 1) * cfg.alpha;
      // The value is 1 at the centre and about 0.5 where c is 1 or -1, so alpha 1 puts the edges
      // at one half and alpha 2 lowers them to about 0.0625.
      return std::exp((-0.6931471805599453 * c) * c);
    }
    case Type::kFreeCosine:
      if (cfg.customCoeffs.empty()) return 1;
      return cosineFromCoeffs(cfg.customCoeffs, a);
    default: {
      const std::span<const double> coeffs = fixedCoeffs(type);
      if (coeffs.empty()) return 1;  // a number outside the table
      return cosineFromCoeffs(coeffs, a);
    }
  }
}

// postProcess: inversion first, then removal of the mean of the result.
void postProcess(std::vector<double>& w, const config& cfg) {
  if (cfg.invert) {
    for (double& v : w) v = 1 - v;
  }
  // Inverting after this step would turn the zero mean into a mean of 1, so the order matters. A
  // single sample always ends up as 0 here.
  if (cfg.dcRemoval && !w.empty()) {
    double sum = 0;
    for (double v : w) sum += v;
    const double mean = sum / static_cast<double>(w.size());
    for (double& v : w) v -= mean;
  }
}

base::Status validateLength(int size) {
  if (size <= 0) {
    return base::Unexpected(base::Errorf("window size must be > 0: %d", size));
  }
  return base::OkStatus();
}

}  // namespace

void WithPeriodic(config& c) { c.periodic = true; }

std::vector<double> Generate(Type type, int length,
                             std::initializer_list<Option> options) {
  // Has to come before the cast to an unsigned size, which would turn a negative length into a
  // huge one.
  if (length <= 0) return {};
  config cfg;
  for (const Option& option : options) {
    if (option) option(cfg);
  }
  std::vector<double> w(static_cast<std::size_t>(length));
  // For length 4 the periodic positions are 0, 0.25, 0.5, 0.75, stopping one step short of 1; the
  // symmetric ones are 0, 1/3, 2/3, 1.
  const double denom = static_cast<double>(cfg.periodic ? length : length - 1);
  for (int i = 0; i < length; ++i) {
    // A symmetric window of length 1 has a denominator of 0, so the position is set directly
    // instead of computing 0 / 0.
    const double x = length == 1 ? 0.0 : static_cast<double>(i) / denom;
    w[static_cast<std::size_t>(i)] = evalWindow(type, cfg, x);
  }
  postProcess(w, cfg);
  return w;
}

std::expected<std::vector<double>, base::Error> Hann(
    int size, std::initializer_list<Option> options) {
  // On a bad size this returns before Generate, so none of the options run.
  if (base::Status valid = validateLength(size); !valid) {
    return base::Unexpected(valid.error());
  }
  return Generate(Type::kHann, size, options);
}

}  // namespace ravel::dsp::window
