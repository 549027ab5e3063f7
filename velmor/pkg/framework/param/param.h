// File: velmor/pkg/framework/param/param.h
//
// Parameters of a processor. A `Parameter` keeps its current value normalised
// to 0..1 (the form in which hosts move parameter values) and converts to and
// from its plain range on demand: linearly, on integer steps (`StepCount` > 0:
// the plain values Min, Min + 1, ..., Min + StepCount) or logarithmically.
// A `Builder` assembles a parameter and collects every fault of its
// description instead of stopping at the first:
//
//   auto [gain, err] = param::New(7, "Gain").Range(0, 10).Default(5).TryBuild();
//   auto mode = param::Choice(8, "Mode", {{0, "Off", {}}, {1, "On", {"yes"}}}).Build();
//
// Thread-safety: the value is one atomic 64-bit word; `GetNormalized`,
// `SetNormalized` and `SetPlain` may run on any thread without locks and
// allocate nothing. Every other field is set while building and must not be
// changed once the parameter is shared (in particular not `ID` once it is in
// a `Registry`). `FormatValue` and `ParseValue` allocate; they are for the
// user-interface thread.
#ifndef VELMOR_PKG_FRAMEWORK_PARAM_PARAM_H_
#define VELMOR_PKG_FRAMEWORK_PARAM_PARAM_H_

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "velmor/pkg/framework/param/smoother.h"

namespace velmor::framework::param {

inline constexpr base::Sentinel ErrInvalidNumber{"invalid number"};
inline constexpr base::Sentinel ErrUnknownOption{"unknown option"};
inline constexpr base::Sentinel ErrMissingName{"parameter name must not be empty"};
inline constexpr base::Sentinel ErrInvalidRange{"parameter max must be greater than min"};
inline constexpr base::Sentinel ErrInvalidStepCount{"invalid step count"};
inline constexpr base::Sentinel ErrNoOptions{"choice parameter requires at least one option"};
inline constexpr base::Sentinel ErrDuplicateID{"parameter ID already registered"};

// FormatFunc: plain value to display text.
using FormatFunc = std::function<std::string(double plain)>;
// ParseFunc: display text to plain value, or an error.
using ParseFunc = std::function<std::expected<double, base::Error>(std::string_view text)>;

class Builder;

class Parameter {
 public:
  // A bare parameter: identifier 0, empty names, range 0..1, continuous,
  // no flags, value 0. Builders are the usual way to make one.
  Parameter() = default;
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  // GetNormalized(): the current normalised value (atomic load).
  double GetNormalized() const;
  // GetPlain(): Denormalize(GetNormalized()).
  double GetPlain() const;

  // SetNormalized(v): ignores a NaN or infinite v; otherwise clamps it to
  // 0..1, stores it and, when a smoother is attached, sets the smoother's
  // target to Denormalize of the stored value. Real-time safe.
  void SetNormalized(double v);
  // SetPlain(plain): ignores a non-finite value; otherwise
  // SetNormalized(Normalize(plain)).
  void SetPlain(double plain);

  // Normalize(plain): plain value to 0..1. NaN gives 0. A stepped parameter
  // gives (plain - Min) / StepCount clamped (no rounding to a step); a
  // continuous one with Max <= Min gives 0.
  double Normalize(double plain) const;
  // Denormalize(n): 0..1 to plain value (n clamped, NaN taken as 0). A stepped
  // parameter gives Min + round(StepCount * n), halves away from zero.
  double Denormalize(double normalized) const;

  // FormatValue(normalized): the plain value as text: the formatter's text
  // when one is set, else "%.2f" (continuous) or "%.0f" (stepped).
  std::string FormatValue(double normalized) const;
  // ParseValue(text): the parser's plain value (its error returned as it is),
  // or without a parser the whole text read as a decimal 64-bit number (an
  // error wrapping ErrInvalidNumber otherwise); the plain value is returned
  // normalised.
  std::expected<double, base::Error> ParseValue(std::string_view text) const;

  // SetSmoother(smoother): attaches a smoother that is retargeted on every
  // change of the value (nullptr detaches). The smoother is not owned and
  // must outlive the attachment.
  void SetSmoother(Smoother* smoother);

  uint32_t ID = 0;        // parameter identifier, unique within a registry
  std::string Name;       // display name
  std::string ShortName;  // short display name (New: the name)
  std::string Unit;       // unit label
  double Min = 0;         // plain range
  double Max = 1;
  double DefaultValue = 0;  // the default, normalised
  int32_t StepCount = 0;    // 0 continuous; n > 0 for n + 1 plain values
  uint32_t Flags = 0;       // 1 automatable, 8 list, 0x8000 program change
  int32_t UnitID = 0;       // unit of the parameter (0, the root unit)

 private:
  friend class Builder;

  // Copy of everything but the value and the smoother.
  std::unique_ptr<Parameter> CloneDescription() const;

  std::atomic<uint64_t> value_{0};  // bits of the normalised value
  std::atomic<Smoother*> smoother_{nullptr};
  double logarithmicFactor_ = 0;
  double logarithmicScale_ = 0;
  FormatFunc formatFunc_;
  ParseFunc parseFunc_;
};

// ChoiceOption: one entry of a list parameter.
struct ChoiceOption {
  double Value = 0;                  // plain value
  std::string Name;                  // display name, matched ignoring case
  std::vector<std::string> Aliases;  // further accepted texts (trimmed, ignoring case)
};

// BuildResult: a built parameter and the joined validation error (one message
// per line), or no error.
struct BuildResult {
  std::unique_ptr<Parameter> param;
  std::optional<base::Error> err;
};

// Builder: chainable steps over a parameter under construction. Steps return
// the builder; a builder can be built more than once, each time yielding a
// new parameter. Building allocates; do it at set-up.
class Builder {
 public:
  Builder(uint32_t id, std::string name);
  Builder(const Builder& other);
  Builder& operator=(const Builder& other);
  ~Builder();

  // Range(min, max): the plain range. Validation refuses max <= min, and
  // a NaN or infinite bound or a span max - min beyond the largest double
  // ("%q: range %v..%v is not finite"), both as ErrInvalidRange.
  Builder& Range(double min, double max) &;
  Builder&& Range(double min, double max) &&;
  // Steps(n): StepCount = n; n < 0 records "step count %d: invalid step count".
  Builder& Steps(int32_t n) &;
  Builder&& Steps(int32_t n) &&;
  // Default(plain): the default as a plain value; NaN or infinity records
  // "default value %v: invalid number".
  Builder& Default(double plain) &;
  Builder&& Default(double plain) &&;
  // AddFlags(bits): Flags |= bits.
  Builder& AddFlags(uint32_t bits) &;
  Builder&& AddFlags(uint32_t bits) &&;
  // Formatter(format, parse): the display formatter and its parser (either
  // may be empty).
  Builder& Formatter(FormatFunc format, ParseFunc parse) &;
  Builder&& Formatter(FormatFunc format, ParseFunc parse) &&;
  // Logarithmic(factor): logarithmic normalisation with the given curvature
  // (scale log1p(factor), so Max normalises to 1); a NaN or infinite factor
  // records "logarithmic factor %v: invalid number", 0 keeps it linear.
  // Validation refuses it for stepped parameters.
  Builder& Logarithmic(double factor) &;
  Builder&& Logarithmic(double factor) &&;

  // TryBuild(): DefaultValue = Normalize(default), the value starts at it,
  // then validation. The parameter is returned even when validation fails.
  BuildResult TryBuild() const;
  // Build(): the parameter of TryBuild, its error dropped.
  std::unique_ptr<Parameter> Build() const;

 private:
  friend Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

  std::unique_ptr<Parameter> param_;
  double rawDefault_ = 0;
  std::vector<base::Error> errs_;
};

// New(id, name): a builder for a parameter with that identifier and name,
// ShortName equal to the name, range 0..1, Flags 1 (automatable).
Builder New(uint32_t id, std::string name);

// Choice(id, name, options): a list parameter: range first..last option value,
// StepCount options - 1, default the first value, Flags |= 8, and a formatter
// and parser over the option names. An empty list records
// "%q: choice parameter requires at least one option" and formats as "".
Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

}  // namespace velmor::framework::param

#endif  // VELMOR_PKG_FRAMEWORK_PARAM_PARAM_H_
