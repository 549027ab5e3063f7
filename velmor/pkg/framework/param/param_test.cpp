/*
 * Checks parameters from the builder that describes them to the values they hold, format and
 * parse. A Builder collects the description and yields a Parameter, which the tests then drive
 * with normalised values in 0..1 and with plain values in its own range. A validation table pairs
 * faulty builders with the exact error text they must produce. The later tests cover list
 * parameters made by Choice, and the Smoother that follows the plain value of the parameter it is
 * attached to. Apart from the logarithmic curve, mapped values are compared exactly, so reordering
 * the arithmetic can fail a test through a single rounding.
 */
#include "velmor/pkg/framework/param/param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/format.h"

namespace velmor::framework::param {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of a mapping table: the argument passed in and the exact result expected. Which of the
// two is plain and which is normalised depends on the loop that uses it.
struct MapCase {
  double in;
  double want;
};

TEST(ParameterTest, ContinuousMapping) {
  auto p = New(1, "Gain").Range(0, 10).Build();
  // Plain values outside 0..10 land on the nearer end, infinities included, and NaN lands on 0.
  // Inside the range the result is the share of the span: 2.5 / 10 = 0.25.
  for (const MapCase& c : {MapCase{5, 0.5},
                           {-1, 0},
                           {kNaN, 0},
                           {10, 1},
                           {12, 1},
                           {kInf, 1},
                           {-kInf, 0},
                           {2.5, 0.25}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(p->Normalize(c.in), c.want);
  }
  // The reverse direction clamps its input first: 2 is treated as 1 and gives 10, while -1 and NaN
  // are treated as 0.
  for (const MapCase& c : {MapCase{2, 10}, {-1, 0}, {kNaN, 0}, {0.25, 2.5}, {1, 10}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(p->Denormalize(c.in), c.want);
  }
  // FormatValue takes a normalised value and prints the plain one with two decimals, so 0.123
  // becomes 1.23 on this range.
  EXPECT_EQ(p->FormatValue(0.5), "5.00");
  EXPECT_EQ(p->FormatValue(0.123), "1.23");

  auto offset = New(2, "Offset").Range(-20, 20).Build();
  // The minimum is subtracted before dividing: (-10 + 20) / 40 = 0.25. Going back, 0.75 * 40 - 20
  // = 10.
  EXPECT_EQ(offset->Normalize(-10), 0.25);
  EXPECT_EQ(offset->Denormalize(0.75), 10);
  EXPECT_EQ(offset->FormatValue(0), "-20.00");
}

// The widest range whose span is still a finite double is accepted and maps
// both ways without overflow; one step wider is refused (the table below).
TEST(BuilderTest, WidestFiniteSpanIsAccepted) {
  // With bounds of minus and plus half the largest double, max - min is exactly the largest
  // double, the last span that does not overflow to infinity.
  const double half = std::numeric_limits<double>::max() / 2;
  auto [p, err] = New(1, "Wide").Range(-half, half).TryBuild();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(err.has_value());
  EXPECT_EQ(p->Denormalize(0), -half);
  EXPECT_EQ(p->Denormalize(0.5), 0);
  EXPECT_EQ(p->Denormalize(1), half);
  // The distance from the minimum is 1.5 * half and the span is 2 * half, hence 0.75.
  EXPECT_EQ(p->Normalize(half / 2), 0.75);
  // No Default was given, so the plain default 0 applies; it lies in the middle of this range and
  // must survive the trip through the normalised value.
  EXPECT_EQ(p->GetPlain(), 0);
}

TEST(ParameterTest, SteppedMappingRoundsHalvesAwayFromZero) {
  auto p = New(1, "Mode").Range(0, 4).Steps(4).Build();
  // One step is 0.25 wide. The ties tell the rounding modes apart: 0.625 * 4 = 2.5 must give 3,
  // where rounding halves to even would give 2. Just below a tie, 0.124 * 4 = 0.496 stays at 0.
  for (const MapCase& c : {MapCase{0.375, 2},
                           {0.125, 1},
                           {0.0, 0},
                           {0.124, 0},
                           {0.625, 3},
                           {0.875, 4},
                           {1.5, 4},
                           {kNaN, 0}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(p->Denormalize(c.in), c.want);
  }
  // Normalisation divides by the step count and does not snap to a step.
  EXPECT_EQ(p->Normalize(2.6), 0.65);
  EXPECT_EQ(p->Normalize(-3), 0);
  EXPECT_EQ(p->Normalize(9), 1);
  // A stepped parameter prints its rounded plain value without decimals: 0.125 * 4 = 0.5 rounds to
  // 1.
  EXPECT_EQ(p->FormatValue(0.125), "1");
  EXPECT_EQ(p->FormatValue(0.375), "2");

  // With a negative minimum the rounding still happens on the step index.
  auto shifted = New(2, "Shift").Range(-2, 2).Steps(4).Build();
  // Index 0.375 * 4 = 1.5 rounds to 2, and -2 + 2 = 0. Rounding the plain value -0.5 away from
  // zero would give -1 instead.
  EXPECT_EQ(shifted->Denormalize(0.375), 0);
  EXPECT_EQ(shifted->Denormalize(0.125), -1);
}

TEST(ParameterTest, SetNormalizedClampsAndIgnoresNonFinite) {
  auto p = New(1, "Gain").Range(0, 10).Default(5).Build();
  ASSERT_EQ(p->GetNormalized(), 0.5);
  // Finite values beyond 0..1 are clamped and stored, unlike the non-finite ones further down,
  // which leave the value alone.
  p->SetNormalized(1.7);
  EXPECT_EQ(p->GetNormalized(), 1);
  p->SetNormalized(-0.3);
  EXPECT_EQ(p->GetNormalized(), 0);
  // Starting from 0.3, a bad value that was clamped to either end instead of ignored would show
  // up.
  p->SetNormalized(0.3);
  for (double bad : {kNaN, kInf, -kInf}) {
    p->SetNormalized(bad);
    EXPECT_EQ(p->GetNormalized(), 0.3) << bad;
  }
  EXPECT_EQ(p->GetPlain(), 3);

  p->SetPlain(7.5);
  EXPECT_EQ(p->GetNormalized(), 0.75);
  // Normalize alone would turn these two into 1 and 0, so SetPlain has to reject them before
  // mapping.
  p->SetPlain(kInf);
  p->SetPlain(kNaN);
  EXPECT_EQ(p->GetNormalized(), 0.75);
  p->SetPlain(100);
  EXPECT_EQ(p->GetNormalized(), 1);
}

// The curve is log1p(u * factor) / log1p(factor), with u the linear position in the range. With
// factor 99 the divisor is ln 100; plain 1000 has u of about 0.049 and maps to about 0.384, so the
// low end gets far more of the travel than a linear mapping gives it.
TEST(ParameterTest, LogarithmicMappingFollowsTheCurve) {
  const double factor = 99;
  auto [p, err] = New(1, "Freq").Range(20, 20000).Logarithmic(factor).Default(20).TryBuild();
  ASSERT_FALSE(err.has_value()) << err->Message();
  // The reference is computed in long double, so where that type is wider than double its own
  // rounding stays well inside the 1e-15 tolerance.
  const long double scale = std::log1p(static_cast<long double>(factor));
  for (double plain : {20.0, 100.0, 1000.0, 5000.0, 19999.0}) {
    SCOPED_TRACE(plain);
    const long double u = (plain - 20.0L) / (20000.0L - 20.0L);
    const double want = static_cast<double>(std::log1p(u * factor) / scale);
    EXPECT_NEAR(p->Normalize(plain), want, 1e-15);
    // The round trip is judged by relative error, because the spacing of doubles grows with the
    // plain value.
    EXPECT_NEAR(p->Denormalize(p->Normalize(plain)), plain, plain * 1e-12);
  }
  // The ends map exactly, and nothing goes beyond the range.
  EXPECT_EQ(p->Normalize(20000), 1);
  EXPECT_EQ(p->Denormalize(0), 20);
  EXPECT_EQ(p->Denormalize(1), 20000);
  // The argument is the largest double below 1, where rounding in the inverse curve could
  // otherwise step just past the maximum.
  EXPECT_EQ(p->Denormalize(std::nextafter(1.0, 0.0)) <= 20000, true);
  EXPECT_EQ(p->Denormalize(2), 20000);

  // A factor too small to bend the line keeps the linear mapping.
  auto flat = New(2, "Flat").Range(0, 10).Logarithmic(1e-17).Build();
  // Adding 1e-17 to 1 gives exactly 1 in double, so a curve built on it could degenerate into a
  // division of zero by zero.
  EXPECT_EQ(flat->Normalize(5), 0.5);
  EXPECT_EQ(flat->Denormalize(0.5), 5);
}

TEST(BuilderTest, NewSetsTheDescription) {
  auto [p, err] = New(42, "Cutoff").AddFlags(0x10).TryBuild();
  ASSERT_FALSE(err.has_value());
  EXPECT_EQ(p->ID, 42u);
  EXPECT_EQ(p->Name, "Cutoff");
  EXPECT_EQ(p->ShortName, "Cutoff");
  EXPECT_EQ(p->Unit, "");
  EXPECT_EQ(p->Min, 0);
  EXPECT_EQ(p->Max, 1);
  EXPECT_EQ(p->StepCount, 0);
  // Bit 0x1 is present without being asked for, and AddFlags adds to it instead of replacing it:
  // 0x1 | 0x10 = 0x11.
  EXPECT_EQ(p->Flags, 0x11u);
  EXPECT_EQ(p->UnitID, 0);
  EXPECT_EQ(p->DefaultValue, 0);
  EXPECT_EQ(p->GetNormalized(), 0);
}

TEST(BuilderTest, DefaultIsNormalisedAndBecomesTheValue) {
  auto p = New(1, "Gain").Range(-10, 10).Default(5).Build();
  // Default takes a plain value but DefaultValue holds the normalised one: (5 + 10) / 20 = 0.75.
  EXPECT_EQ(p->DefaultValue, 0.75);
  EXPECT_EQ(p->GetNormalized(), 0.75);
  // Without Default the plain default is 0, clamped into the range.
  auto q = New(2, "High").Range(5, 10).Build();
  // Plain 0 lies below the minimum 5, so it normalises to 0 and the parameter starts at plain 5.
  EXPECT_EQ(q->DefaultValue, 0);
}

// One faulty description and what TryBuild must say about it. The message is the whole text, with
// one line per error, while the sentinel names just one of the errors that may be joined in it.
struct ValidationCase {
  const char* label;
  Builder builder;
  std::string message;
  const base::Sentinel* sentinel;
};

// The test parameter is an index into ValidationCases(), which is rebuilt for each test, so cases
// share no state.
class BuilderValidationTest : public testing::TestWithParam<int> {};

// Rows can be appended freely, since the suite takes its size from this list. The expected
// messages fix both the wording and the order of the joined errors.
std::vector<ValidationCase> ValidationCases() {
  std::vector<ValidationCase> cases;
  constexpr double kMax = std::numeric_limits<double>::max();
  cases.push_back({"name and range", New(1, "").Range(1, 1),
                   "parameter name must not be empty\n"
                   "\"\": min 1, max 1: parameter max must be greater than min",
                   &ErrMissingName});
  cases.push_back({"inverted range", New(1, "Gain").Range(3, -2),
                   "\"Gain\": min 3, max -2: parameter max must be greater than min",
                   &ErrInvalidRange});
  cases.push_back({"negative steps", New(1, "S").Range(0, 4).Steps(-1),
                   "step count -1: invalid step count", &ErrInvalidStepCount});
  // The span 3 differs from the step count 4, so steps would not fall on whole plain values.
  cases.push_back({"steps do not span", New(1, "S").Range(0, 3).Steps(4),
                   "\"S\": range 0..3 does not span 4 steps: invalid step count",
                   &ErrInvalidStepCount});
  cases.push_back({"bad default", New(1, "D").Default(kNaN), "default value NaN: invalid number",
                   &ErrInvalidNumber});
  // Both setter errors come first, in call order, and the name error follows, although the empty
  // name was passed to New before either setter ran.
  cases.push_back({"step errors come first", New(1, "").Default(-kInf).Steps(-3),
                   "default value -Inf: invalid number\n"
                   "step count -3: invalid step count\n"
                   "parameter name must not be empty",
                   &ErrInvalidStepCount});
  cases.push_back({"logarithmic stepped", New(1, "L").Range(0, 4).Steps(4).Logarithmic(10),
                   "\"L\": logarithmic normalization requires a continuous parameter: "
                   "invalid step count",
                   &ErrInvalidStepCount});
  // Bounds the conversions cannot use: NaN fails every comparison, and an
  // infinite bound or an overflowing span gives NaN or infinite plain values.
  const struct {
    double min, max;
    // Serves both as the case label and as the range text expected inside the message.
    const char* range;
  } unusable[] = {
      {0, kNaN, "0..NaN"},          {kNaN, 1, "NaN..1"},          {kNaN, kNaN, "NaN..NaN"},
      {-1e308, 1e308, "-1e+308..1e+308"}, {0, kInf, "0..+Inf"},   {-kInf, 0, "-Inf..0"},
      {-kInf, kInf, "-Inf..+Inf"},  {-kMax, kMax, "-1.7976931348623157e+308..1.7976931348623157e+308"},
  };
  for (const auto& u : unusable) {
    cases.push_back({u.range, New(1, "p").Range(u.min, u.max),
                     std::string("\"p\": range ") + u.range +
                         " is not finite: parameter max must be greater than min",
                     &ErrInvalidRange});
  }
  // Each bound is finite, but the span of 2e308 exceeds the largest double, about 1.8e308; the
  // logarithmic setting must not bypass that check.
  cases.push_back({"logarithmic infinite span", New(1, "L").Range(-1e308, 1e308).Logarithmic(10),
                   "\"L\": range -1e+308..1e+308 is not finite: "
                   "parameter max must be greater than min",
                   &ErrInvalidRange});
  cases.push_back({"logarithmic bad factor", New(1, "L").Logarithmic(kInf),
                   "logarithmic factor +Inf: invalid number", &ErrInvalidNumber});
  return cases;
}

TEST_P(BuilderValidationTest, ReportsEveryFault) {
  const ValidationCase c = ValidationCases()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(c.label);
  auto [p, err] = c.builder.TryBuild();
  // An assertion, because a null parameter here would break the promise that callers can use the
  // result even when errors are reported.
  ASSERT_NE(p, nullptr);  // the parameter is returned despite the errors
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->Message(), c.message);
  EXPECT_TRUE(err->Is(*c.sentinel));
  // Build on the same builder still yields a parameter, without handing the errors to the caller.
  EXPECT_NE(c.builder.Build(), nullptr);
}

// The end of testing::Range is exclusive, so the indices run from 0 to the last row.
INSTANTIATE_TEST_SUITE_P(All, BuilderValidationTest,
                         testing::Range(0, static_cast<int>(ValidationCases().size())));

// Building leaves the builder usable, and neither two built parameters nor two copies of a builder
// share state.
TEST(BuilderTest, BuildsIndependentParametersAndCopies) {
  Builder b = New(3, "Gain").Range(0, 10).Default(2);
  auto first = b.Build();
  auto second = b.Build();
  first->SetNormalized(0.9);
  // The second parameter still holds its default, 2 / 10 = 0.2, after the first was changed.
  EXPECT_EQ(second->GetNormalized(), 0.2);

  Builder copy = b;
  copy.Range(0, 100);
  EXPECT_EQ(b.Build()->Max, 10);
  EXPECT_EQ(copy.Build()->Max, 100);
}

TEST(ParseValueTest, DecimalTextWithoutParser) {
  auto p = New(1, "Gain").Range(0, 10).Build();
  struct Case {
    const char* text;
    double want;
  };
  // The text is read as a plain value and the result is normalised, so it is clamped too: "-1"
  // gives 0. "inf" parses and maps to 1, whereas SetPlain ignores an infinity.
  for (const Case& c : {Case{"2.5", 0.25},
                        {"+2.5", 0.25},
                        {"-1", 0},
                        {"1e1", 1},
                        {"5.", 0.5},
                        {".5", 0.05},
                        {"inf", 1},
                        {"1E0", 0.1}}) {
    SCOPED_TRACE(c.text);
    auto got = p->ParseValue(c.text);
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
  }
  // The whole text must be a decimal number: blanks at either end, a second sign, an exponent
  // without digits, hexadecimal and trailing units all fail.
  for (const char* bad : {"", "abc", " 5", "5 ", "+-5", "++5", "+", "1e", "0x10", "1,5", "5dB"}) {
    SCOPED_TRACE(bad);
    auto got = p->ParseValue(bad);
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().Is(ErrInvalidNumber));
    EXPECT_EQ(got.error().Message(), base::Format("parse %q: invalid number", bad));
  }
}

TEST(ParseValueTest, ParserResultIsNormalisedAndItsErrorPassedThrough) {
  static constexpr base::Sentinel kErrTooLoud{"too loud"};
  // The parser below captures this by reference, so it must be declared before the parameter and
  // thereby outlive it.
  const base::Error tooLoud = base::Errorf("level %s: %w", "max", kErrTooLoud);
  auto p = New(1, "Level")
               .Range(0, 100)
               .Formatter([](double plain) { return base::Format("%.0f dB", plain); },
                          [&](std::string_view text) -> std::expected<double, base::Error> {
                            if (text == "max") return base::Unexpected(tooLoud);
                            return 25.0;
                          })
               .Build();
  EXPECT_EQ(p->FormatValue(0.5), "50 dB");
  auto ok = p->ParseValue("anything");
  ASSERT_TRUE(ok.has_value());
  // The parser returns plain 25, which ParseValue normalises over 0..100.
  EXPECT_EQ(*ok, 0.25);
  auto bad = p->ParseValue("max");
  ASSERT_FALSE(bad.has_value());
  // The parser's own error arrives unchanged, without the "parse" prefix that the built-in number
  // reading adds.
  EXPECT_TRUE(bad.error().Is(tooLoud));
  EXPECT_EQ(bad.error().Message(), "level max: too loud");
}

// Two options with the values 0 and 1; the second also answers to the alias "yes".
std::vector<ChoiceOption> OffOn() { return {{0, "Off", {}}, {1, "On", {"yes"}}}; }

TEST(ChoiceTest, DescribesAListParameter) {
  auto [p, err] = Choice(5, "Switch", OffOn()).TryBuild();
  ASSERT_FALSE(err.has_value()) << err->Message();
  // The range and step count come from the option values: lowest 0, highest 1, and one step
  // between them.
  EXPECT_EQ(p->Min, 0);
  EXPECT_EQ(p->Max, 1);
  EXPECT_EQ(p->StepCount, 1);
  // Choice adds 0x8 to the 0x1 that every parameter here starts with.
  EXPECT_EQ(p->Flags, 9u);
  EXPECT_EQ(p->DefaultValue, 0);
  EXPECT_EQ(p->FormatValue(0), "Off");
  EXPECT_EQ(p->FormatValue(1), "On");
  // The value is rounded to a step before the option is looked up: 0.7 * 1 rounds to 1.
  EXPECT_EQ(p->FormatValue(0.7), "On");
}

TEST(ChoiceTest, ParserMatchesNamesUntrimmedAndAliasesTrimmed) {
  auto p = Choice(5, "Switch", OffOn()).Build();
  struct Case {
    const char* text;
    double want;
  };
  // Names and aliases both ignore case, but surrounding blanks are dropped only when matching an
  // alias.
  for (const Case& c : {Case{"on", 1}, {"ON", 1}, {"OFF", 0}, {"  yes  ", 1}, {"\tYes\n", 1}}) {
    SCOPED_TRACE(c.text);
    auto got = p->ParseValue(c.text);
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
  }
  // " On " fails because names are compared with their blanks, and "1" because an option's number
  // is not accepted as text.
  for (const char* bad : {" On ", "maybe", "", "1"}) {
    SCOPED_TRACE(bad);
    auto got = p->ParseValue(bad);
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().Is(ErrUnknownOption));
    EXPECT_EQ(got.error().Message(), std::string("unknown option: ") + bad);
  }
}

TEST(ChoiceTest, FormatterWorksOnThePlainValue) {
  // Widen the range so that plain values between and beyond the options reach
  // the formatter: an exact value first, then the truncated position.
  auto p = Choice(5, "Switch", OffOn()).Build();
  // A step count of 0 makes the mapping continuous; otherwise plain values would be rounded before
  // the formatter saw them.
  p->StepCount = 0;
  p->Max = 10;
  EXPECT_EQ(p->FormatValue(0.1), "On");    // plain 1
  EXPECT_EQ(p->FormatValue(0.17), "On");   // plain 1.7: position 1
  EXPECT_EQ(p->FormatValue(0.05), "Off");  // plain 0.5: position 0
  // Plain 5 matches no option value, and position 5 is beyond the two entries.
  EXPECT_EQ(p->FormatValue(0.5), "Unknown");

  // Exact values win over positions.
  auto sparse = Choice(6, "Sparse", {{5, "Five", {}}, {2, "Two", {}}, {1, "One", {}}}).Build();
  // The options are deliberately out of order: plain 1 must find "One" by value, although position
  // 1 holds "Two".
  sparse->StepCount = 0;
  sparse->Min = 0;
  sparse->Max = 10;
  EXPECT_EQ(sparse->FormatValue(0.1), "One");
  EXPECT_EQ(sparse->FormatValue(0.5), "Five");
  EXPECT_EQ(sparse->FormatValue(0.0), "Five");  // plain 0: position 0
  EXPECT_EQ(sparse->FormatValue(0.3), "Unknown");
}

TEST(ChoiceTest, ProgramListParameter) {
  // One program: range 0..0, continuous, kept despite the range error.
  auto [p, err] = Choice(0, "Program", {{0, "default", {}}}).Default(0).AddFlags(0x8000).TryBuild();
  ASSERT_NE(p, nullptr);
  // The lowest and highest option values are both 0, so the maximum is not greater than the
  // minimum.
  ASSERT_TRUE(err.has_value());
  EXPECT_TRUE(err->Is(ErrInvalidRange));
  EXPECT_EQ(p->StepCount, 0);
  EXPECT_EQ(p->Flags, 0x8009u);
  EXPECT_EQ(p->GetNormalized(), 0);
  EXPECT_EQ(p->FormatValue(0), "default");

  auto three = Choice(0, "Program", {{0, "a", {}}, {1, "b", {}}, {2, "c", {}}}).Default(1).Build();
  EXPECT_EQ(three->StepCount, 2);
  // Option values 0..2 give two steps, so the default 1 sits at 1 / 2 = 0.5.
  EXPECT_EQ(three->GetNormalized(), 0.5);
  EXPECT_EQ(three->FormatValue(1), "c");
  EXPECT_EQ(*three->ParseValue("B"), 0.5);
}

TEST(ChoiceTest, EmptyOptionList) {
  auto [p, err] = Choice(3, "Nothing", {}).TryBuild();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->Message(), "\"Nothing\": choice parameter requires at least one option");
  EXPECT_TRUE(err->Is(ErrNoOptions));
  // Without options the formatter yields empty text instead of failing, and the 0x8 flag is not
  // added.
  EXPECT_EQ(p->FormatValue(0.4), "");
  EXPECT_EQ(p->Flags, 1u);
  // No parser: the text is read as a number.
  EXPECT_EQ(*p->ParseValue("0.5"), 0.5);
}

TEST(SmootherTest, SetTargetHonoursThreshold) {
  Smoother s(0, 0.01, 0.5, 1.0);
  EXPECT_FALSE(s.smoothing.load());
  // With threshold 0.5 the change from 1.0 to 1.2 is too small and is dropped. The distance is
  // measured from the stored target, so 1.6 is 0.6 away and counts.
  s.SetTarget(1.2);
  EXPECT_EQ(s.target.load(), 1.0);
  EXPECT_FALSE(s.smoothing.load());
  s.SetTarget(1.6);
  EXPECT_EQ(s.target.load(), 1.6);
  EXPECT_TRUE(s.smoothing.load());
  for (double bad : {kNaN, kInf, -kInf}) {
    s.SetTarget(bad);
    EXPECT_EQ(s.target.load(), 1.6);
  }
  EXPECT_EQ(s.current.load(), 1.0);  // only the reading side moves it
}

TEST(SmootherTest, ParameterRetargetsAttachedSmoother) {
  auto p = New(1, "Gain").Range(0, 8).Build();
  // The default threshold is 0, so no finite target is dropped for being too close.
  Smoother s;
  p->SetSmoother(&s);
  // The smoother receives the plain value, 0.25 * 8 = 2, not the normalised one.
  p->SetNormalized(0.25);
  EXPECT_EQ(s.target.load(), 2.0);
  EXPECT_TRUE(s.smoothing.load());
  p->SetNormalized(3.0);  // stored clamped: the target is the stored value's plain
  EXPECT_EQ(s.target.load(), 8.0);
  p->SetPlain(4);
  EXPECT_EQ(s.target.load(), 4.0);
  p->SetNormalized(kNaN);
  EXPECT_EQ(s.target.load(), 4.0);

  // After detaching, the parameter still changes but the smoother keeps its last target.
  p->SetSmoother(nullptr);
  p->SetNormalized(0);
  EXPECT_EQ(s.target.load(), 4.0);
}

}  // namespace
}  // namespace velmor::framework::param
