/*
 * Converts parameter values between the 0..1 form and the plain range, turns them into text and
 * back, and assembles parameters step by step. Both setters end in SetNormalized, which stores the
 * value as the bits of a double in one atomic word and then retargets an attached smoother.
 * Builder steps edit a private description and queue errors; TryBuild clones that description,
 * applies the default and validates, so a builder can be reused. Choice uses the same steps and
 * adds a formatter and parser over one shared option list.
 */
#include "velmor/pkg/framework/param/param.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "base/format.h"

namespace velmor::framework::param {
namespace {

// Below this factor the logarithmic curve is indistinguishable from a line.
constexpr double kLogEpsilon = 0x1p-52;

// Clamp01(v): v limited to 0..1; NaN becomes 0.
double Clamp01(double v) {
  // Written as a negated comparison because NaN fails v >= 0 and so lands here with the negative
  // values.
  if (!(v >= 0)) return 0;
  if (v > 1) return 1;
  return v;
}

char LowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerASCII(a[i]) != LowerASCII(b[i])) return false;
  }
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// ParseDecimal(text): the whole text as a decimal 64-bit float (optional sign,
// digits with an optional fraction and exponent, or inf/infinity/nan).
std::expected<double, base::Error> ParseDecimal(std::string_view text) {
  const char* first = text.data();
  const char* const last = text.data() + text.size();
  // std::from_chars takes a leading minus but no plus, so the plus is skipped here. Without the
  // inner check "+-5" would be read as -5; moving first to last makes it fail as empty input.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '+' || *first == '-')) first = last;  // no double sign
  }
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (first == last || ec != std::errc() || ptr != last) {
    return base::Unexpected(base::Errorf("parse %q: %w", text, ErrInvalidNumber));
  }
  return value;
}

}  // namespace

double Parameter::GetNormalized() const {
  return std::bit_cast<double>(value_.load(std::memory_order_relaxed));
}

double Parameter::GetPlain() const { return Denormalize(GetNormalized()); }

void Parameter::SetNormalized(double v) {
  if (!std::isfinite(v)) return;
  if (v < 0) v = 0;
  if (v > 1) v = 1;
  value_.store(std::bit_cast<uint64_t>(v), std::memory_order_relaxed);
  // The acquire load pairs with the release store in SetSmoother, so a thread that sees the
  // pointer also sees the smoother's state from before it was attached.
  if (Smoother* s = smoother_.load(std::memory_order_acquire)) s->SetTarget(Denormalize(v));
}

void Parameter::SetPlain(double plain) {
  if (!std::isfinite(plain)) return;
  SetNormalized(Normalize(plain));
}

// The stepped branch divides by StepCount and does not look at Max; TryBuild checks that the two
// agree. With Min 0 and 4 steps, plain 1 gives 0.25.
double Parameter::Normalize(double plain) const {
  if (std::isnan(plain)) return 0;
  if (StepCount > 0) return Clamp01((plain - Min) / static_cast<double>(StepCount));
  if (!(Max > Min)) return 0;
  const double u = Clamp01((plain - Min) / (Max - Min));
  // The ends skip the curve and stay exactly 0 and 1. With factor 9 the scale is ln 10, so u = 0.5
  // gives ln 5.5 / ln 10, about 0.74.
  if (logarithmicFactor_ > kLogEpsilon && u > 0 && u < 1) {
    return std::log1p(u * logarithmicFactor_) / logarithmicScale_;
  }
  return u;
}

double Parameter::Denormalize(double normalized) const {
  double n = Clamp01(normalized);
  if (StepCount > 0) return Min + std::round(static_cast<double>(StepCount) * n);
  if (!(logarithmicFactor_ > 0)) return n * (Max - Min) + Min;
  // The ends are returned directly so that rounding in the sum below cannot shift them.
  if (n == 0) return Min;
  if (n == 1) return Max;
  if (logarithmicFactor_ > kLogEpsilon) {
    // Inverts the curve in Normalize. With factor 9 and range 0..10, 0.5 becomes (sqrt(10) - 1) /
    // 9, about 0.24, and so plain 2.4.
    n = Clamp01(std::expm1(n * logarithmicScale_) / logarithmicFactor_);
  }
  const double plain = n * (Max - Min) + Min;
  return plain > Max ? Max : plain;
}

std::string Parameter::FormatValue(double normalized) const {
  const double plain = Denormalize(normalized);
  if (formatFunc_) return formatFunc_(plain);
  return base::Format(StepCount > 0 ? "%.0f" : "%.2f", plain);
}

// A number outside the range is not an error, because Normalize clamps it: without a parser, "20"
// on a 0..10 parameter gives 1.
std::expected<double, base::Error> Parameter::ParseValue(std::string_view text) const {
  auto plain = parseFunc_ ? parseFunc_(text) : ParseDecimal(text);
  if (!plain) return base::Unexpected(std::move(plain.error()));
  return Normalize(*plain);
}

void Parameter::SetSmoother(Smoother* smoother) {
  smoother_.store(smoother, std::memory_order_release);
}

// Parameter cannot be copied, so the fields are carried over one by one; a new descriptive field
// must be added here or built parameters will lose it.
std::unique_ptr<Parameter> Parameter::CloneDescription() const {
  auto p = std::make_unique<Parameter>();
  p->ID = ID;
  p->Name = Name;
  p->ShortName = ShortName;
  p->Unit = Unit;
  p->Min = Min;
  p->Max = Max;
  p->DefaultValue = DefaultValue;
  p->StepCount = StepCount;
  p->Flags = Flags;
  p->UnitID = UnitID;
  p->logarithmicFactor_ = logarithmicFactor_;
  p->logarithmicScale_ = logarithmicScale_;
  p->formatFunc_ = formatFunc_;
  p->parseFunc_ = parseFunc_;
  return p;
}

// ---------------------------------------------------------------------------
// Builder

Builder::Builder(uint32_t id, std::string name) : param_(std::make_unique<Parameter>()) {
  param_->ID = id;
  param_->ShortName = name;
  param_->Name = std::move(name);
  param_->Min = 0;
  param_->Max = 1;
  param_->Flags = 1;
}

// Clones the description because param_ has a single owner. Builder declares no move operations,
// so initialising one from a chain of temporary steps also copies, and the source keeps its
// param_.
Builder::Builder(const Builder& other)
    : param_(other.param_->CloneDescription()),
      rawDefault_(other.rawDefault_),
      errs_(other.errs_) {}

Builder& Builder::operator=(const Builder& other) {
  if (this != &other) {
    param_ = other.param_->CloneDescription();
    rawDefault_ = other.rawDefault_;
    errs_ = other.errs_;
  }
  return *this;
}

Builder::~Builder() = default;

Builder& Builder::Range(double min, double max) & {
  param_->Min = min;
  param_->Max = max;
  return *this;
}
// Inside this overload the object is an lvalue, so the inner call picks the & version and does not
// recurse. The reference returned is to the builder itself, so a temporary must be used or copied
// within the same expression.
Builder&& Builder::Range(double min, double max) && { return std::move(Range(min, max)); }

Builder& Builder::Steps(int32_t n) & {
  if (n < 0) {
    errs_.push_back(base::Errorf("step count %d: %w", n, ErrInvalidStepCount));
  } else {
    param_->StepCount = n;
  }
  return *this;
}
Builder&& Builder::Steps(int32_t n) && { return std::move(Steps(n)); }

Builder& Builder::Default(double plain) & {
  if (!std::isfinite(plain)) {
    errs_.push_back(base::Errorf("default value %v: %w", plain, ErrInvalidNumber));
  } else {
    rawDefault_ = plain;
  }
  return *this;
}
Builder&& Builder::Default(double plain) && { return std::move(Default(plain)); }

Builder& Builder::AddFlags(uint32_t bits) & {
  param_->Flags |= bits;
  return *this;
}
Builder&& Builder::AddFlags(uint32_t bits) && { return std::move(AddFlags(bits)); }

Builder& Builder::Formatter(FormatFunc format, ParseFunc parse) & {
  param_->formatFunc_ = std::move(format);
  param_->parseFunc_ = std::move(parse);
  return *this;
}
Builder&& Builder::Formatter(FormatFunc format, ParseFunc parse) && {
  return std::move(Formatter(std::move(format), std::move(parse)));
}

// Factor and scale must change together, as both conversions use the pair. A negative factor is
// stored with scale 0, and the conversions then stay linear.
Builder& Builder::Logarithmic(double factor) & {
  if (!std::isfinite(factor)) {
    errs_.push_back(base::Errorf("logarithmic factor %v: %w", factor, ErrInvalidNumber));
  } else {
    param_->logarithmicFactor_ = factor;
    param_->logarithmicScale_ = factor > 0 ? std::log1p(factor) : 0;
  }
  return *this;
}
Builder&& Builder::Logarithmic(double factor) && { return std::move(Logarithmic(factor)); }

// The default is normalised only now, so Default and Range may be called in either order: Range(0,
// 10) with Default(5) gives 0.5.
BuildResult Builder::TryBuild() const {
  std::unique_ptr<Parameter> p = param_->CloneDescription();
  p->DefaultValue = p->Normalize(rawDefault_);
  p->SetNormalized(p->DefaultValue);

  // Validation adds to a copy of the recorded errors, so repeated builds do not pile them up.
  std::vector<base::Error> errs = errs_;
  if (p->Name.empty()) errs.push_back(ErrMissingName);
  if (p->Max <= p->Min) {
    errs.push_back(
        base::Errorf("%q: min %v, max %v: %w", p->Name, p->Min, p->Max, ErrInvalidRange));
  } else if (!std::isfinite(p->Max - p->Min)) {
    // A NaN bound fails every comparison above; an infinite bound or a span
    // beyond the largest double passes it, and either makes Denormalize
    // answer NaN or infinity.
    errs.push_back(base::Errorf("%q: range %v..%v is not finite: %w", p->Name, p->Min, p->Max,
                                ErrInvalidRange));
  }
  // Stepped values lie 1 apart, so the span must equal the step count: range 0..3 needs 3 steps.
  if (p->StepCount > 0 && static_cast<double>(p->StepCount) != p->Max - p->Min) {
    errs.push_back(base::Errorf("%q: range %v..%v does not span %d steps: %w", p->Name, p->Min,
                                p->Max, p->StepCount, ErrInvalidStepCount));
  }
  if (p->logarithmicFactor_ > 0 && p->StepCount > 0) {
    errs.push_back(base::Errorf("%q: logarithmic normalization requires a continuous parameter: %w",
                                p->Name, ErrInvalidStepCount));
  }
  return BuildResult{std::move(p), base::Error::Join(std::move(errs))};
}

std::unique_ptr<Parameter> Builder::Build() const { return TryBuild().param; }

Builder New(uint32_t id, std::string name) { return Builder(id, std::move(name)); }

Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options) {
  if (options.empty()) {
    Builder b(id, name);
    b.Formatter([](double) { return std::string(); }, nullptr);
    b.errs_.push_back(base::Errorf("%q: %w", name, ErrNoOptions));
    return b;
  }
  constexpr size_t kMaxSteps = std::numeric_limits<int32_t>::max();
  const size_t steps = options.size() - 1;
  Builder b(id, std::move(name));
  // Options valued 0, 1 and 2 give range 0..2 and 2 steps. Two options valued 0 and 5 would fail
  // the span check in TryBuild.
  b.Range(options.front().Value, options.back().Value)
      .Steps(static_cast<int32_t>(steps < kMaxSteps ? steps : kMaxSteps))
      .Default(options.front().Value)
      .AddFlags(8);

  // Both functions hold the same immutable list, so cloning a parameter copies the functions
  // without copying the options.
  auto shared = std::make_shared<const std::vector<ChoiceOption>>(std::move(options));
  FormatFunc format = [shared](double plain) -> std::string {
    const std::vector<ChoiceOption>& opts = *shared;
    for (const ChoiceOption& o : opts) {
      if (o.Value == plain) return o.Name;
    }
    // With no exact match, the plain value is taken as a list position: 1.7 is cut to 1 and gives
    // the second name. The checks come before the cast because converting an out-of-range double
    // to size_t is undefined.
    if (std::isfinite(plain)) {
      const double pos = std::trunc(plain);
      if (pos >= 0 && pos < static_cast<double>(opts.size())) {
        return opts[static_cast<size_t>(pos)].Name;
      }
    }
    return "Unknown";
  };
  ParseFunc parse = [shared](std::string_view text) -> std::expected<double, base::Error> {
    const std::string_view trimmed = TrimSpace(text);
    for (const ChoiceOption& o : *shared) {
      if (EqualFold(text, o.Name)) return o.Value;
      for (const std::string& alias : o.Aliases) {
        if (EqualFold(trimmed, alias)) return o.Value;
      }
    }
    return base::Unexpected(base::Errorf("%w: %s", ErrUnknownOption, text));
  };
  b.Formatter(std::move(format), std::move(parse));
  return b;
}

}  // namespace velmor::framework::param
