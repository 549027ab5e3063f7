// File: base/fault.h
//
// A fault is a broken contract inside the module: an index out of range, a
// failed type check, a kernel called with the wrong sizes, wrong static data.
// It is thrown as `Fault` carrying the exact text, and caught by the entry
// that the host called (which logs it and answers its family's value). Faults
// are never used for expected failures: those are `Error` values.
#ifndef BASE_FAULT_H_
#define BASE_FAULT_H_

#include <stdexcept>
#include <string>

#include "base/format.h"

namespace base {

class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& text) : std::runtime_error(text) {}
};

// Panic(text): throws a Fault with the text.
[[noreturn]] void Panic(const std::string& text);

// Panicf(format, args...): throws a Fault with the formatted text.
template <class... Args>
[[noreturn]] void Panicf(std::string_view format, const Args&... args) {
  Panic(Format(format, args...));
}

// Check(condition, text): a Fault with the text when the condition is false.
inline void Check(bool condition, const char* text) {
  if (!condition) Panic(text);
}

}  // namespace base

#endif  // BASE_FAULT_H_
