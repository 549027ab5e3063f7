// File: base/format.h
//
// The one formatting helper of the project: printf-style verbs with the rules
// every message of the module follows.
//
//   %d  decimal integer            %x %X  hexadecimal (flags 0 and width apply)
//   %s  text unchanged             %q     text in double quotes, with quotes,
//                                         backslashes and control bytes escaped
//   %g %v  of a floating value: the fewest digits that read back to the same
//       value; exponent form (1e+06, 1.5e-05) when the decimal exponent is below
//       -4 or 6 or more, else plain decimal; NaN, +Inf and -Inf
//   %v  of any other value its natural text (integers, true/false, texts,
//       error messages)
//   %f %e  fixed and exponent form, precision 6 unless given (%.2f, %.0f)
//   %w  the message of an error; Errorf wraps every %w argument
//   %%  a percent sign
// Flags '-', '+', ' ', '0' and a width are honoured. A verb without an
// argument prints "%!v(MISSING)".
//
// Formatting allocates; never call it on the audio thread.
#ifndef BASE_FORMAT_H_
#define BASE_FORMAT_H_

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.h"

namespace base {

// FormatArg: one argument of Format, viewed without copying. It refers to the
// caller's value, so it must not outlive the Format call.
class FormatArg {
 public:
  enum class Kind { kSigned, kUnsigned, kFloat64, kFloat32, kBool, kChar, kText, kError };

  template <std::signed_integral T>
    requires(!std::same_as<T, char>)
  FormatArg(T v) : kind_(Kind::kSigned), i_(static_cast<int64_t>(v)) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  FormatArg(T v) : kind_(Kind::kUnsigned), u_(static_cast<uint64_t>(v)) {}
  FormatArg(char v) : kind_(Kind::kChar), c_(v) {}
  FormatArg(bool v) : kind_(Kind::kBool), b_(v) {}
  FormatArg(double v) : kind_(Kind::kFloat64), d_(v) {}
  FormatArg(float v) : kind_(Kind::kFloat32), f_(v) {}
  FormatArg(std::string_view v) : kind_(Kind::kText), text_(v) {}
  FormatArg(const std::string& v) : kind_(Kind::kText), text_(v) {}
  FormatArg(const char* v) : kind_(Kind::kText), text_(v == nullptr ? "<nil>" : v) {}
  FormatArg(const Error& v) : kind_(Kind::kError), err_(&v) {}
  FormatArg(const Sentinel& v) : kind_(Kind::kText), text_(v.text()), sentinel_(&v) {}

  Kind kind() const { return kind_; }
  int64_t signed_value() const { return i_; }
  uint64_t unsigned_value() const { return u_; }
  double float64_value() const { return d_; }
  float float32_value() const { return f_; }
  bool bool_value() const { return b_; }
  char char_value() const { return c_; }
  std::string_view text() const { return text_; }
  const Error* error() const { return err_; }
  const Sentinel* sentinel() const { return sentinel_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  float f_ = 0;
  bool b_ = false;
  char c_ = 0;
  std::string_view text_;
  const Error* err_ = nullptr;
  const Sentinel* sentinel_ = nullptr;
};

// Sprintf(format, args): the formatted text.
std::string Sprintf(std::string_view format, std::span<const FormatArg> args);

// Format(format, args...): the formatted text.
template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(false)};
  return Sprintf(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// ErrorfList(format, args): an error with the formatted message that wraps
// every argument of a %w verb (in order). Without %w it is a new error.
Error ErrorfList(std::string_view format, std::span<const FormatArg> args);

// Errorf(format, args...): see ErrorfList.
template <class... Args>
Error Errorf(std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(false)};
  return ErrorfList(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// FormatFloat(v): %v of a 64-bit float (shortest round-trip, exponent rule).
std::string FormatFloat(double v);

// Quote(text): %q of a text.
std::string Quote(std::string_view text);

}  // namespace base

#endif  // BASE_FORMAT_H_
