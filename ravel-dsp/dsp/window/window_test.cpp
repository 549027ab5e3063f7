/*
 * Checks the window generator against a second implementation written directly from formulas in
 * long double. OracleWindow places the samples, OracleAt applies the slope, Shape evaluates the
 * curve, and ExpectNear compares the rounded result with what Generate returned. The two
 * parameterised suites give both sides the same settings, as a config for the oracle and as
 * options for Generate, so an ignored option shows up as a numeric difference. The remaining tests
 * pin exact values, error messages and the metadata table, whose gain and bandwidth figures are
 * recomputed from oracle windows.
 */
#include "ravel-dsp/dsp/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ravel::dsp::window {
namespace {

using LD = long double;
// The L suffix matters: without it the literal would be rounded to double first, and the oracle
// would be no more accurate than the code it judges.
constexpr LD kPiL = 3.141592653589793238462643383279502884L;

// ---------------------------------------------------------------------------
// Oracle: every window written from its textbook definition in long double.

const std::map<int, std::vector<LD>>& CosineSums() {
  // Keyed by the numeric window type. The alternating signs are stored in the coefficients, so
  // CosineSum only adds: row 2 gives 0.54 - 0.46 = 0.08 at the edge. Rows 22 to 26 repeat rows 1,
  // 21, 15, 18 and 19. A type without a row falls through to the switch in Shape.
  static const std::map<int, std::vector<LD>> sums = {
      {1, {0.5L, -0.5L}},
      {2, {0.54L, -0.46L}},
      {3, {0.42L, -0.5L, 0.08L}},
      {4, {0.35875L, -0.48829L, 0.14128L, -0.01168L}},
      {5, {0.21557895L, -0.41663158L, 0.277263158L, -0.083578947L, 0.006947368L}},
      {13, {0.42659L, -0.49656L, 0.076849L}},
      {14, {0.42323L, -0.49755L, 0.07922L}},
      {15, {0.3635819L, -0.4891775L, 0.1365995L, -0.0106411L}},
      {16, {0.355768L, -0.487396L, 0.144232L, -0.012604L}},
      {17, {0.338946L, -0.481973L, 0.161054L, -0.018027L}},
      {18, {0.323215218L, -0.471492057L, 0.17553428L, -0.02849699L, 0.001261357L}},
      {19, {0.29309794L, -0.45394848L, 0.20226297L, -0.04801175L, 0.00559536L,
            -0.00019845L}},
      {20, {0.392478L, -0.47901L, 0.1284L}},
      {21, {0.4243801L, -0.4973406L, 0.0782793L}},
      {22, {0.5L, -0.5L}},
      {23, {0.4243801L, -0.4973406L, 0.0782793L}},
      {24, {0.3635819L, -0.4891775L, 0.1365995L, -0.0106411L}},
      {25, {0.323215218L, -0.471492057L, 0.17553428L, -0.02849699L, 0.001261357L}},
      {26, {0.29309794L, -0.45394848L, 0.20226297L, -0.04801175L, 0.00559536L,
            -0.00019845L}},
      {27, {0.27122036L, -0.433444612L, 0.21800412L, -0.065785343L, 0.01164061L,
            -0.00130752L, 0.00006771L}},
      {28, {0.2533178L, -0.412242L, 0.225257L, -0.078915L, 0.018104L, -0.002758L,
            0.000254L, -0.000009L}},
      {29, {0.238289L, -0.391879L, 0.227211L, -0.087655L, 0.024601L, -0.004791L,
            0.000654L, -0.000059L, 0.000002L}},
      {30, {0.225585L, -0.373067L, 0.2249L, -0.092907L, 0.030477L, -0.007189L,
            0.001238L, -0.000149L, 0.000012L, -0.0000005L}},
      {31, {0.214736L, -0.356168L, 0.219839L, -0.095537L, 0.035363L, -0.009749L,
            0.002004L, -0.000311L, 0.000033L, -0.000002L, 0.00000008L}},
  };
  return sums;
}

// The position a runs from 0 to 1 across the window. At a = 0.5 the cosines alternate between 1
// and -1, which cancels the stored signs: row 3 peaks at 0.42 + 0.5 + 0.08 = 1. An empty list
// would sum to 0.
LD CosineSum(const std::vector<LD>& c, LD a) {
  LD s = 0;
  for (std::size_t k = 0; k < c.size(); ++k) {
    s += c[k] * std::cos(2 * kPiL * static_cast<LD>(k) * a);
  }
  return s;
}

// I0 by its power series sum ((x/2)^k / k!)^2.
LD BesselI0Series(LD x) {
  // Each term is the previous one times q / k^2, which avoids computing factorials. For x = 2, q
  // is 1 and the sum starts 1 + 1 + 1/4 + 1/36, about 2.278. Terms may grow at first for large x,
  // but the loop ends only once they are negligible beside the sum, or at the cap of 500.
  LD term = 1, sum = 1;
  const LD q = x * x / 4;
  for (int k = 1; k < 500 && term > sum * 1e-22L; ++k) {
    term *= q / (static_cast<LD>(k) * k);
    sum += term;
  }
  return sum;
}

// The middle of a window gives c = 0, where the quotient would be 0/0, so the limit 1 is returned
// instead.
LD Sinc(LD c) { return c == 0 ? 1 : std::sin(kPiL * c) / (kPiL * c); }

// Evaluates the unsloped curve at a in [0, 1]. The coefficient table is tried first, then the
// closed formulas; a type found in neither, such as 0, 40 or -1, is flat at 1.
LD Shape(int type, const config& cfg, LD a) {
  const LD alpha = cfg.alpha;
  if (auto it = CosineSums().find(type); it != CosineSums().end()) {
    return CosineSum(it->second, a);
  }
  switch (type) {
    case 6:  // Kaiser, beta = alpha
      if (alpha <= 0) return 1;
      // The root is 0 at both edges and 1 in the middle, so the window rises from 1 / I0(alpha) to
      // exactly 1.
      return BesselI0Series(alpha * std::sqrt(std::max(LD(0), 1 - (2 * a - 1) * (2 * a - 1)))) /
             BesselI0Series(alpha);
    case 7: {  // Tukey: cosine tapers over alpha/2 at each end
      const LD r = alpha;
      // A ratio of 1 or more leaves no flat part, so the curve is a whole Hann window. With r =
      // 0.5 the tapers cover a < 0.25 and a > 0.75; at a = 0.125 the value is 0.5 * (1 -
      // cos(pi/2)) = 0.5.
      if (r <= 0) return 1;
      if (r >= 1) return 0.5L - 0.5L * std::cos(2 * kPiL * a);
      if (a < r / 2) return 0.5L * (1 - std::cos(2 * kPiL * a / r));
      if (a <= 1 - r / 2) return 1;
      return 0.5L * (1 - std::cos(2 * kPiL * (1 - a) / r));
    }
    case 8:  // both triangle variants are the same function
      return std::min(2 * a, 2 - 2 * a);
    case 9:
      return std::sin(kPiL * a);
    case 10:
      return 1 - (2 * a - 1) * (2 * a - 1);
    case 11:
      // The sinc is even, so a negative alpha gives the same window as its absolute value. With
      // alpha = 1 the edges land on the first zeros.
      return Sinc((2 * a - 1) * alpha);
    case 12: {  // half height at c = +-1
      const LD c = (2 * a - 1) * alpha;
      return std::pow(LD(2), -c * c);
    }
    case 32: {
      // Without this check an empty list would produce zeros from CosineSum, while the expected
      // window is flat.
      if (cfg.customCoeffs.empty()) return 1;
      std::vector<LD> c(cfg.customCoeffs.begin(), cfg.customCoeffs.end());
      return CosineSum(c, a);
    }
    default:
      return 1;
  }
}

// The window at position x with the slope applied.
LD OracleAt(int type, const config& cfg, LD x) {
  // A half slope squeezes the whole curve into one half and holds 1 in the other. For the first
  // half x = 0.25 maps to a = 0.5, the middle of the curve; for the second half x = 0.75 does. A
  // slope value that is neither constant leaves x unchanged, which the OtherSlopeIsWhole case
  // relies on.
  LD a = x;
  if (cfg.slope == Slope::kFirstHalf) {
    if (x >= 0.5L) return 1;
    a = 2 * x;
  } else if (cfg.slope == Slope::kSecondHalf) {
    if (x <= 0.5L) return 1;
    a = 2 * x - 1;
  }
  return Shape(type, cfg, std::clamp(a, LD(0), LD(1)));
}

// The order is fixed: slope and shape per sample, then inversion, then mean removal over the
// finished window. Swapping the last two would change the result.
std::vector<LD> OracleWindow(int type, int n, const config& cfg) {
  std::vector<LD> w;
  for (int i = 0; i < n; ++i) {
    // A symmetric window divides by n - 1 so that its last sample sits at x = 1; a periodic one
    // divides by n and stops one step short. For n = 4 the periodic positions are 0, 0.25, 0.5 and
    // 0.75. A single sample is put at 0, since n - 1 would divide by zero.
    const LD x = n == 1 ? 0 : static_cast<LD>(i) / (cfg.periodic ? n : n - 1);
    LD v = OracleAt(type, cfg, x);
    w.push_back(cfg.invert ? 1 - v : v);
  }
  if (cfg.dcRemoval) {
    // The mean needs the complete window, hence a second pass after the samples are stored.
    LD mean = 0;
    for (LD v : w) mean += v;
    mean /= n;
    for (LD& v : w) v -= mean;
  }
  return w;
}

// A failed ASSERT leaves only this helper, so the caller goes on to its next length and a bad
// window reports one sample, not hundreds. The length check comes first because want is indexed by
// the size of got. A tolerance of 0 demands equality after rounding to double.
void ExpectNear(const std::vector<double>& got, const std::vector<LD>& want,
                double tolerance, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], static_cast<double>(want[i]), tolerance) << what << " at " << i;
  }
}

// ---------------------------------------------------------------------------
// Every type, symmetric and periodic, against the oracle.

struct TypeCase {
  // A plain int, so that values without an enumerator can be tested through a cast.
  int type;
  double alpha;
  double tolerance;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in failure output.
void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << "type " << c.type << ", alpha " << c.alpha;
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// Type 6 with alpha -2 becomes Type6_Alpham2p000000, and type -1 becomes Type1001 because 1000 -
// (-1) = 1001.
std::string CaseName(const ::testing::TestParamInfo<TypeCase>& info) {
  std::string alpha = std::to_string(info.param.alpha);
  for (char& ch : alpha) {
    if (ch == '.') ch = 'p';
    if (ch == '-') ch = 'm';
  }
  return "Type" + std::to_string(info.param.type < 0 ? 1000 - info.param.type : info.param.type) +
         "_Alpha" + alpha;
}

std::vector<TypeCase> AllTypeCases() {
  std::vector<TypeCase> cases;
  // The Bessel polynomials of the Kaiser window are good to a few parts in 1e7.
  for (int type = 0; type <= 33; ++type) cases.push_back({type, 1.0, type == 6 ? 1e-6 : 2e-14});
  // Types outside the known range must give exact ones, hence the zero tolerance.
  cases.push_back({40, 1.0, 0});
  cases.push_back({-1, 1.0, 0});
  // Zero and negative beta take the flat branch and are compared exactly; the positive values go
  // through the Bessel ratio and get the wider tolerance.
  for (double beta : {0.0, -2.0, 3.0, 5.0, 8.6, 20.0}) {
    cases.push_back({6, beta, beta > 0 ? 1e-6 : 0});
  }
  // Covers the three regimes of the taper ratio: none at 0 and below, partial tapers in between,
  // and a full Hann above 1.
  for (double r : {0.0, -1.0, 0.25, 0.5, 0.75, 1.5}) cases.push_back({7, r, 2e-14});
  for (double s : {2.5, 0.5, -3.0}) {
    cases.push_back({11, s, 2e-14});
    cases.push_back({12, s, 2e-14});
  }
  return cases;
}

class WindowTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(WindowTypeTest, MatchesTheDefinition) {
  const TypeCase& c = GetParam();
  const Option alpha = [&](config& cfg) { cfg.alpha = c.alpha; };
  for (bool periodic : {false, true}) {
    // Length 1 exercises the division guard, 2 has just the two edges when symmetric, 101 has a
    // sample in the exact middle when symmetric, and 1024 has one there when periodic.
    for (int n : {1, 2, 3, 16, 101, 1024}) {
      config cfg;
      // The oracle's config is filled by hand and not through the option, so the way Generate
      // applies its options is under test too.
      cfg.alpha = c.alpha;
      cfg.periodic = periodic;
      std::vector<double> got =
          periodic ? Generate(static_cast<Type>(c.type), n, {alpha, WithPeriodic})
                   : Generate(static_cast<Type>(c.type), n, {alpha});
      ExpectNear(got, OracleWindow(c.type, n, cfg), c.tolerance,
                 "n " + std::to_string(n) + (periodic ? " periodic" : " symmetric"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, WindowTypeTest, ::testing::ValuesIn(AllTypeCases()),
                         CaseName);

// ---------------------------------------------------------------------------
// Hann, the window the phase-shift filter is built from.

TEST(HannTest, PeriodicAndSymmetricLandmarks) {
  auto periodic = Hann(1024, {WithPeriodic});
  ASSERT_TRUE(periodic.has_value());
  ASSERT_EQ(periodic->size(), 1024u);
  EXPECT_EQ((*periodic)[0], 0.0);
  // Sample 512 of 1024 sits at x = 0.5, the peak, and must be 1 without rounding error. The
  // quarter points are allowed a tiny error.
  EXPECT_EQ((*periodic)[512], 1.0);
  EXPECT_NEAR((*periodic)[256], 0.5, 1e-15);
  EXPECT_NEAR((*periodic)[768], 0.5, 1e-15);
  for (int k = 0; k < 1024; ++k) {
    const LD want = 0.5L - 0.5L * std::cos(2 * kPiL * k / 1024);
    ASSERT_NEAR((*periodic)[k], static_cast<double>(want), 1e-15) << k;
  }

  // Dividing by 1023 puts the last sample on the far edge, and no sample falls on the peak: 511
  // and 512 mirror each other around it.
  auto symmetric = Hann(1024);
  ASSERT_TRUE(symmetric.has_value());
  ASSERT_EQ(symmetric->size(), 1024u);
  EXPECT_EQ((*symmetric)[0], 0.0);
  EXPECT_NEAR((*symmetric)[1023], 0.0, 1e-15);
  for (int k = 0; k < 512; ++k) {  // symmetric about the middle
    ASSERT_NEAR((*symmetric)[k], (*symmetric)[1023 - k], 1e-15) << k;
  }

  // The checked and unchecked entry points must agree bit for bit on valid sizes. A single sample
  // sits on the edge of the Hann curve, so it is 0.
  EXPECT_EQ(*Hann(1024, {WithPeriodic}), Generate(Type::kHann, 1024, {WithPeriodic}));
  EXPECT_EQ(Generate(Type::kHann, 1), std::vector<double>{0.0});
}

TEST(HannTest, NonPositiveSizeFailsWithTheSize) {
  struct Case {
    int size;
    const char* message;
  };
  // INT_MIN is included because it has no positive counterpart in int, so the message must be
  // built without negating it.
  for (const Case& c : {Case{0, "window size must be > 0: 0"},
                        Case{-7, "window size must be > 0: -7"},
                        Case{INT_MIN, "window size must be > 0: -2147483648"}}) {
    auto w = Hann(c.size, {WithPeriodic});
    ASSERT_FALSE(w.has_value()) << c.size;
    EXPECT_EQ(w.error().Message(), c.message);
  }
}

// ---------------------------------------------------------------------------
// Special cases and options.

TEST(GenerateTest, NonPositiveLengthIsEmpty) {
  // Generate answers a bad length with an empty window, unlike Hann, which returns an error for
  // it.
  for (int n : {0, -1, INT_MIN}) {
    EXPECT_TRUE(Generate(Type::kHann, n).empty()) << n;
    EXPECT_TRUE(Generate(Type::kRectangular, n, {WithPeriodic}).empty()) << n;
  }
}

TEST(GenerateTest, SpecialCasesAreExact) {
  // Comparing whole vectors with EXPECT_EQ is exact, so a flat window that is off by one rounding
  // step fails.
  const std::vector<double> ones(37, 1.0);
  const Option noTaper = [](config& c) { c.alpha = 0; };
  EXPECT_EQ(Generate(Type::kRectangular, 37), ones);
  EXPECT_EQ(Generate(static_cast<Type>(40), 37), ones);
  EXPECT_EQ(Generate(static_cast<Type>(-5), 37, {WithPeriodic}), ones);
  EXPECT_EQ(Generate(Type::kFreeCosine, 37), ones);
  EXPECT_EQ(Generate(Type::kKaiser, 37, {noTaper}), ones);
  EXPECT_EQ(Generate(Type::kTukey, 37, {noTaper}), ones);
  for (bool periodic : {false, true}) {
    const Option p = [&](config& c) { c.periodic = periodic; };
    // Alpha is left at its default here, so this also pins that default to the range where the
    // tapers fill the whole window.
    EXPECT_EQ(Generate(Type::kTukey, 64, {p}), Generate(Type::kHann, 64, {p}));
    const Option hannCoefficients = [](config& c) { c.customCoeffs = {0.5, -0.5}; };
    EXPECT_EQ(Generate(Type::kFreeCosine, 64, {p, hannCoefficients}),
              Generate(Type::kHann, 64, {p}));
  }
}

TEST(GenerateTest, OptionsApplyInOrderAndEmptyOnesAreSkipped) {
  // Both options write alpha and the last one wins: ending on 0 gives a flat Kaiser window, ending
  // on 0.5 does not.
  const Option alphaHalf = [](config& c) { c.alpha = 0.5; };
  const Option alphaZero = [](config& c) { c.alpha = 0; };
  EXPECT_EQ(Generate(Type::kKaiser, 9, {alphaHalf, alphaZero}),
            std::vector<double>(9, 1.0));
  EXPECT_NE(Generate(Type::kKaiser, 9, {alphaZero, alphaHalf}),
            std::vector<double>(9, 1.0));
  // Empty options stand before and after the real one, so skipping must not stop the remaining
  // options from being applied.
  EXPECT_EQ(Generate(Type::kHann, 8, {Option{}, WithPeriodic, nullptr}),
            Generate(Type::kHann, 8, {WithPeriodic}));
  // Each call starts from the defaults again.
  EXPECT_EQ(Generate(Type::kHann, 8), Hann(8).value());
}

struct OptionCase {
  const char* name;
  int type;
  Option option;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class WindowOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(WindowOptionTest, MatchesTheDefinition) {
  const OptionCase& c = GetParam();
  for (bool periodic : {false, true}) {
    for (int n : {1, 2, 5, 64, 257}) {
      config cfg;
      // The same option is run on the oracle's config and passed to Generate. Periodicity is set
      // afterwards on both sides, so the loop decides it and not the case.
      c.option(cfg);
      cfg.periodic = periodic;
      const Option p = [&](config& k) { k.periodic = periodic; };
      ExpectNear(Generate(static_cast<Type>(c.type), n, {c.option, p}),
                 OracleWindow(c.type, n, cfg), 2e-14,
                 std::string(c.name) + " n " + std::to_string(n) +
                     (periodic ? " periodic" : " symmetric"));
    }
  }
}

// The oracle never reads the bartlett flag, so that case demands the plain triangle. The slope
// value 7 matches neither half and must behave like a whole window.
INSTANTIATE_TEST_SUITE_P(
    Options, WindowOptionTest,
    ::testing::Values(
        OptionCase{"FirstHalfHann", 1, [](config& c) { c.slope = Slope::kFirstHalf; }},
        OptionCase{"SecondHalfHann", 1, [](config& c) { c.slope = Slope::kSecondHalf; }},
        OptionCase{"FirstHalfWelch", 10, [](config& c) { c.slope = Slope::kFirstHalf; }},
        OptionCase{"SecondHalfTukey", 7,
                   [](config& c) {
                     // At x = 0.5625 the slope maps to a = 0.125, halfway up the 0.5 taper, so the
                     // expected value there is 0.5.
                     c.slope = Slope::kSecondHalf;
                     c.alpha = 0.5;
                   }},
        OptionCase{"OtherSlopeIsWhole", 3, [](config& c) { c.slope = static_cast<Slope>(7); }},
        OptionCase{"Invert", 1, [](config& c) { c.invert = true; }},
        OptionCase{"DcRemoval", 2, [](config& c) { c.dcRemoval = true; }},
        OptionCase{"InvertThenDcRemoval", 1,
                   [](config& c) {
                     // The order of these two assignments has no effect; the generator itself must
                     // invert before it removes the mean.
                     c.invert = true;
                     c.dcRemoval = true;
                   }},
        OptionCase{"Bartlett", 8, [](config& c) { c.bartlett = true; }},
        OptionCase{"FreeCosine", 32, [](config& c) { c.customCoeffs = {0.3, -0.2, 0.1, 0.05}; }}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(GenerateTest, InvertAndDcRemovalLeaveZeroMean) {
  const Option both = [](config& c) {
    c.invert = true;
    c.dcRemoval = true;
  };
  for (int type : {1, 3, 8}) {
    std::vector<double> w = Generate(static_cast<Type>(type), 1000, {both});
    double sum = 0;
    for (double v : w) sum += v;
    EXPECT_NEAR(sum / 1000, 0.0, 1e-15) << type;
    // Inverting after the mean was removed would leave a mean of 1.
  }
}

// ---------------------------------------------------------------------------
// Metadata.

TEST(MetadataTest, TableHoldsTheNineteenTypes) {
  // The fields are compared with EXPECT_EQ, so a changed digit in the table fails even where the
  // window would still agree within rounding.
  struct Row {
    int type;
    const char* name;
    double enbw, sidelobe, gain, gainSquared;
  };
  const Row rows[] = {
      {0, "Rectangular", 1.0, -13.3, 1.0, 1.0},
      {1, "Hann", 1.5, -31.5, 0.5, 0.25},
      {2, "Hamming", 1.363, -42.7, 0.54, 0.2916},
      {3, "Blackman", 1.727, -58.1, 0.42, 0.1764},
      {4, "Blackman-Harris 4T", 2.004, -92.0, 0.35875, 0.1287015625},
      {5, "FlatTop", 3.77, -93.0, 0.21557895, 0.046474285619102496},
      {6, "Kaiser", 1.7218, -63.24, 0.420698, 0.176986807204},
      {7, "Tukey", 1.2225, -15.12, 0.749817, 0.562225535489},
      {8, "Triangle", 1.333, -26.5, 0.5, 0.25},
      {9, "Cosine", 1.233, -23.0, 0.6366197723675814, 0.4052847345693511},
      {10, "Welch", 1.2, -21.3, 0.6666666666666666, 0.4444444444444444},
      {11, "Lanczos", 1.2994, -26.41, 0.589346, 0.347328712516},
      {12, "Gauss", 1.6719, -54.7, 0.424305, 0.180034732025},
      {13, "Exact Blackman", 1.693, -68.2, 0.42659, 0.1819780281},
      {14, "Blackman-Harris 3T", 1.708, -70.9, 0.42323, 0.1791236329},
      {15, "Blackman-Nuttall", 1.976, -98.2, 0.3635819, 0.13219279958161},
      {16, "Nuttall CTD", 1.976, -98.1, 0.355768, 0.126570879824},
      {17, "Nuttall CFD", 2.021, -93.3, 0.338946, 0.114885391716},
  };
  InitMetadata();
  InitMetadata();  // idempotent
  const std::map<Type, Metadata>& table = metadataByType();
  // The accessor must hand out the same map on repeated calls, not a copy.
  EXPECT_EQ(&table, &metadataByType());
  // Nineteen is the eighteen rows above, types 0 to 17, plus the free cosine entry.
  EXPECT_EQ(table.size(), 19u);
  for (const Row& r : rows) {
    auto it = table.find(static_cast<Type>(r.type));
    ASSERT_NE(it, table.end()) << r.type;
    const Metadata& m = it->second;
    EXPECT_EQ(m.Name, r.name);
    EXPECT_EQ(m.ENBW, r.enbw) << r.name;
    EXPECT_EQ(m.HighestSidelobe, r.sidelobe) << r.name;
    EXPECT_EQ(m.CoherentGain, r.gain) << r.name;
    EXPECT_EQ(m.CoherentGainSquared, r.gainSquared) << r.name;
    // The squared gain is the square of the gain to about six decimals (a
    // few rows are rounded that coarsely).
    EXPECT_NEAR(m.CoherentGainSquared, m.CoherentGain * m.CoherentGain, 2e-6) << r.name;
  }
  // A free cosine has no fixed shape and so no fixed figures. NaN is unequal to itself, which is
  // why isnan is used and not EXPECT_EQ.
  auto free = table.find(Type::kFreeCosine);
  ASSERT_NE(free, table.end());
  EXPECT_EQ(free->second.Name, "Free Cosine");
  EXPECT_TRUE(std::isnan(free->second.ENBW));
  EXPECT_TRUE(std::isnan(free->second.HighestSidelobe));
  EXPECT_TRUE(std::isnan(free->second.CoherentGain));
  EXPECT_TRUE(std::isnan(free->second.CoherentGainSquared));
  // These types have coefficients in the oracle but no metadata, so a lookup by type has to allow
  // for a missing entry.
  for (int type = 18; type <= 31; ++type) {
    EXPECT_EQ(table.count(static_cast<Type>(type)), 0u) << type;
  }
  EXPECT_EQ(table.count(static_cast<Type>(33)), 0u);
}

// The figures of the fixed-shape windows against their definitions: coherent
// gain is the mean of the periodic window, ENBW is n*sum(w^2)/sum(w)^2. The
// table's figures are rounded to four or five digits. The two Nuttall rows
// carry figures that do not match their coefficient sets (their ENBW values
// are those of the neighbouring rows) and are left out here.
TEST(MetadataTest, FiguresAgreeWithTheWindows) {
  // This local struct hides the function Shape inside the test; the curve is still reached through
  // OracleWindow.
  struct Shape {
    int type;
    double alpha;
  };
  const int n = 8192;
  // Tukey is measured at a ratio of 0.5, which is what its table row describes: the mean is then 1
  // - 0.5 / 2 = 0.75.
  for (const Shape& s : {Shape{0, 1}, Shape{1, 1}, Shape{2, 1}, Shape{3, 1}, Shape{4, 1},
                         Shape{5, 1}, Shape{7, 0.5}, Shape{8, 1}, Shape{9, 1}, Shape{10, 1},
                         Shape{11, 1}, Shape{13, 1}, Shape{14, 1}, Shape{15, 1}}) {
    config cfg;
    cfg.alpha = s.alpha;
    cfg.periodic = true;
    const std::vector<LD> w = OracleWindow(s.type, n, cfg);
    LD sum = 0, sumSquares = 0;
    for (LD v : w) {
      sum += v;
      sumSquares += v * v;
    }
    // For Hann the sum is n/2 and the sum of squares 3n/8, which gives a gain of 0.5 and a
    // bandwidth of (3/8) / (1/4) = 1.5.
    const double gain = static_cast<double>(sum / n);
    const double enbw = static_cast<double>(n * sumSquares / (sum * sum));
    const Metadata& m = metadataByType().at(static_cast<Type>(s.type));
    // Both tolerances scale with the computed figure, so rows with small gains are held to the
    // same relative accuracy.
    EXPECT_NEAR(m.CoherentGain, gain, 5e-4 * gain) << m.Name;
    EXPECT_NEAR(m.ENBW, enbw, 1e-3 * enbw) << m.Name;
  }
}

}  // namespace
}  // namespace ravel::dsp::window
