/*
 * Turns a format string and a list of typed arguments into text. Render scans the string, reads
 * the flags, width and precision of a verb into a Spec, and hands the next argument to FormatOne,
 * which picks a formatter by the argument's kind and lets Pad apply the width last. Sprintf and
 * ErrorfList share this path; the latter also passes a list that collects %w arguments, and that
 * list decides between a fresh and a wrapping error.
 */
#include "base/format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace base {
namespace {

struct Spec {
  bool minus = false;  // pad on the right
  bool plus = false;   // always print a sign
  bool space = false;  // a space where a plus sign would go
  bool zero = false;   // pad numbers with zeros after the sign
  // -1 means no width was given; Pad then adds nothing, since no field is that short.
  int width = -1;
  // -1 means no precision: FixedOrExp then uses 6 and FormatInteger sets no minimum of digits.
  int precision = -1;
  char verb = 'v';
};

// Pad applies the width to a finished field.
void Pad(std::string& out, std::string_view field, const Spec& spec, bool numeric) {
  const int len = static_cast<int>(field.size());
  if (spec.width <= len) {
    out.append(field);
    return;
  }
  const size_t fill = static_cast<size_t>(spec.width - len);
  if (spec.minus) {
    out.append(field);
    out.append(fill, ' ');
  } else if (spec.zero && numeric) {
    // Zeros go between the sign and the digits: -12 with %05d has length 3 and fill 2, giving
    // -0012 and not 00-12.
    size_t sign = (!field.empty() && (field[0] == '-' || field[0] == '+' || field[0] == ' ')) ? 1 : 0;
    out.append(field.substr(0, sign));
    out.append(fill, '0');
    out.append(field.substr(sign));
  } else {
    out.append(fill, ' ');
    out.append(field);
  }
}

std::string SignPrefix(bool negative, const Spec& spec) {
  if (negative) return "-";
  if (spec.plus) return "+";
  if (spec.space) return " ";
  return "";
}

std::string FormatInteger(uint64_t magnitude, bool negative, const Spec& spec) {
  char buf[32];
  int base = 10;
  if (spec.verb == 'x' || spec.verb == 'X') base = 16;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, base);
  std::string digits(buf, end);
  if (spec.verb == 'X') {
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // Precision is a minimum count of digits. The sign is added afterwards, so -42 with %.5d gives
  // -00042.
  if (spec.precision >= 0 && static_cast<int>(digits.size()) < spec.precision) {
    digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), '0');
  }
  return SignPrefix(negative, spec) + digits;
}

// Shortest round-trip form with the exponent rule: exponent form when the
// decimal exponent is below -4 or at least `eprec`.
template <class T>
std::string ShortestFloat(T v, const Spec& spec) {
  if (std::isnan(v)) return spec.plus ? "+NaN" : "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "+Inf";
  // signbit also catches negative zero, which v < 0 would miss, so -0.0 prints as -0.
  const bool negative = std::signbit(v);
  const T mag = negative ? -v : v;

  char buf[64];
  // Without a precision, to_chars writes the fewest digits that read back to the same T. Keeping T
  // as float matters: 0.1f gives 0.1, where the widened double would need 0.10000000149011612.
  auto r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  const size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits += c;
  }
  int exp10 = 0;
  // from_chars rejects a leading plus, so it is stepped over; a minus is left for it to read.
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);

  std::string body;
  if (mag == 0) {
    body = "0";
  } else if (exp10 < -4 || exp10 >= 6) {
    // For 1234567 digits is "1234567" and exp10 is 6, so the text becomes 1.234567e+06. 999999 has
    // exp10 5 and takes the plain branch.
    body = digits.substr(0, 1);
    if (digits.size() > 1) {
      body += '.';
      body += digits.substr(1);
    }
    body += exp10 < 0 ? "e-" : "e+";
    const int ae = exp10 < 0 ? -exp10 : exp10;
    if (ae < 10) body += '0';
    body += std::to_string(ae);
  } else {
    // This overwrites buf, which sci still views; digits and exp10 were copied out earlier.
    auto f = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed);
    body.assign(buf, f.ptr);
  }
  return SignPrefix(negative, spec) + body;
}

template <class T>
std::string FixedOrExp(T v, const Spec& spec) {
  if (std::isnan(v)) return spec.plus ? "+NaN" : "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "+Inf";
  const bool negative = std::signbit(v);
  const T mag = negative ? -v : v;
  const int precision = spec.precision < 0 ? 6 : spec.precision;
  std::chars_format fmt = std::chars_format::fixed;
  if (spec.verb == 'e') fmt = std::chars_format::scientific;
  if (spec.verb == 'g') fmt = std::chars_format::general;
  // The largest double has 309 digits before the point; with the point and the default six
  // decimals that is 316 characters.
  std::string buf(400, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), mag, fmt, precision);
  buf.resize(static_cast<size_t>(r.ptr - buf.data()));
  return SignPrefix(negative, spec) + buf;
}

template <class T>
std::string FormatFloating(T v, const Spec& spec) {
  // %g with a precision uses the general form of to_chars; without one it takes the shortest form,
  // as %v does with or without a precision.
  if (spec.verb == 'f' || spec.verb == 'F' || spec.verb == 'e' ||
      (spec.verb == 'g' && spec.precision >= 0)) {
    return FixedOrExp(v, spec);
  }
  return ShortestFloat(v, spec);
}

void AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      // continue here restarts the while loop, so the checks below the switch see only bytes
      // without a short escape.
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\a': out += "\\a"; ++i; continue;
      case '\b': out += "\\b"; ++i; continue;
      case '\f': out += "\\f"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      case '\v': out += "\\v"; ++i; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Multi-byte UTF-8: keep a well-formed sequence, escape a stray byte.
    size_t len = (c >= 0xF0 && c < 0xF5) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC2 && c < 0xE0) ? 2 : 0;
    // Bytes from 0xF5 up fall into the 0xE0 case above and get length 3; this takes it back, as no
    // UTF-8 sequence starts with them.
    if (c >= 0xF5) len = 0;
    // The length is tested first, so the loop below does not read past the end of a cut-off
    // sequence.
    bool ok = len > 0 && i + len <= text.size();
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (ok) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
  }
  out += '"';
}

void FormatOne(std::string& out, const FormatArg& arg, const Spec& spec,
               std::vector<Error>* wrapped) {
  using Kind = FormatArg::Kind;
  std::string field;
  bool numeric = false;
  switch (arg.kind()) {
    case Kind::kSigned: {
      const int64_t v = arg.signed_value();
      // Negating in unsigned arithmetic avoids the overflow of -v for the smallest int64, whose
      // magnitude 9223372036854775808 fits only in uint64.
      const uint64_t mag = v < 0 ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
      if (spec.verb == 'q') {
        field = Quote(std::string(1, static_cast<char>(v)));
      } else {
        field = FormatInteger(mag, v < 0, spec);
        numeric = true;
      }
      break;
    }
    case Kind::kUnsigned:
      field = FormatInteger(arg.unsigned_value(), false, spec);
      numeric = true;
      break;
    case Kind::kFloat64:
      field = FormatFloating(arg.float64_value(), spec);
      numeric = true;
      break;
    case Kind::kFloat32:
      field = FormatFloating(arg.float32_value(), spec);
      numeric = true;
      break;
    case Kind::kBool:
      field = arg.bool_value() ? "true" : "false";
      break;
    case Kind::kChar:
      field = spec.verb == 'q' ? Quote(std::string(1, arg.char_value()))
                               : std::string(1, arg.char_value());
      break;
    case Kind::kText:
      if (spec.verb == 'q') {
        AppendQuoted(field, arg.text());
      } else {
        field = std::string(arg.text());
      }
      // Only an argument made from a Sentinel carries the pointer, so %w of a plain string prints
      // it and wraps nothing.
      if (spec.verb == 'w' && wrapped != nullptr && arg.sentinel() != nullptr) {
        wrapped->push_back(Error(*arg.sentinel()));
      }
      break;
    case Kind::kError:
      field = arg.error()->Message();
      if (spec.verb == 'q') field = Quote(field);
      if (spec.verb == 'w' && wrapped != nullptr) wrapped->push_back(*arg.error());
      break;
  }
  Pad(out, field, spec, numeric);
}

std::string Render(std::string_view format, std::span<const FormatArg> args,
                   std::vector<Error>* wrapped) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  size_t next = 0;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    if (format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Spec spec;
    // Flags come before the width, so in %05d the 0 is a flag and 5 the width. A # is accepted
    // without effect.
    for (; i < format.size(); ++i) {
      const char f = format[i];
      if (f == '-') spec.minus = true;
      else if (f == '+') spec.plus = true;
      else if (f == ' ') spec.space = true;
      else if (f == '0') spec.zero = true;
      else if (f == '#') continue;
      else break;
    }
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (format[i] - '0');
      ++i;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      spec.precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        spec.precision = spec.precision * 10 + (format[i] - '0');
        ++i;
      }
    }
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    spec.verb = format[i++];
    // The verb is already consumed, so the scan goes on behind the marker and later verbs without
    // arguments are marked too.
    if (next >= args.size()) {
      out += "%!";
      out += spec.verb;
      out += "(MISSING)";
      continue;
    }
    FormatOne(out, args[next++], spec, wrapped);
  }
  return out;
}

}  // namespace

std::string Sprintf(std::string_view format, std::span<const FormatArg> args) {
  // With no list to fill, %w prints the message only.
  return Render(format, args, nullptr);
}

Error ErrorfList(std::string_view format, std::span<const FormatArg> args) {
  std::vector<Error> wrapped;
  std::string message = Render(format, args, &wrapped);
  if (wrapped.empty()) return Error::New(std::move(message));
  return Error::Wrap(std::move(message), std::move(wrapped));
}

std::string FormatFloat(double v) { return ShortestFloat(v, Spec{}); }

std::string Quote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

}  // namespace base
