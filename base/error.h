// File: base/error.h
//
// Errors are values. An `Error` is either a sentinel (a fixed text with static
// storage that callers recognise by identity) or a formatted message that wraps
// zero or more other errors. `Is` walks the whole chain, so a caller tests for
// a sentinel inside any wrapping and never for the text.
//
//   inline constexpr base::Sentinel ErrInvalidNumber{"invalid number"};
//   base::Error e = base::Errorf("default value %v: %w", x, ErrInvalidNumber);
//   e.Is(ErrInvalidNumber);   // true
//   e.Message();              // "default value NaN: invalid number"
//
// A sentinel error costs no allocation, so code on the audio thread returns
// sentinels only. Formatted errors allocate. Errors are immutable and cheap to
// copy (shared, reference-counted detail). Functions that can fail return
// `std::expected<T, Error>`; `Status` is the form without a value.
#ifndef BASE_ERROR_H_
#define BASE_ERROR_H_

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Sentinel: a fixed error text with static storage duration. Declare sentinels
// as `inline constexpr Sentinel` at namespace scope; identity is the address.
class Sentinel {
 public:
  constexpr explicit Sentinel(std::string_view text) : text_(text) {}
  Sentinel(const Sentinel&) = delete;
  Sentinel& operator=(const Sentinel&) = delete;

  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

class Error {
 public:
  // Error(sentinel): the sentinel itself. No allocation.
  Error(const Sentinel& sentinel) : sentinel_(&sentinel) {}  // NOLINT: implicit by design

  // New(message): a fresh error with its own identity and no wrapped errors.
  static Error New(std::string message);

  // Wrap(message, wrapped): a formatted error whose chain holds `wrapped`.
  static Error Wrap(std::string message, std::vector<Error> wrapped);

  // Join(errors): one error whose message is every message on its own line,
  // wrapping all of them; no error when the list is empty.
  static std::optional<Error> Join(std::vector<Error> errors);

  // Message(): the full text.
  std::string Message() const;

  // Is(target): true when this error or any error it wraps (at any depth) is
  // `target`: the same sentinel, or the same error made by New/Wrap.
  bool Is(const Sentinel& target) const;
  bool Is(const Error& target) const;

  // Wrapped(): the errors this one wraps directly (empty for sentinels).
  const std::vector<Error>& Wrapped() const;

 private:
  struct Detail {
    std::string message;
    std::vector<Error> wrapped;
  };
  explicit Error(std::shared_ptr<const Detail> detail)
      : detail_(std::move(detail)) {}

  const Sentinel* sentinel_ = nullptr;
  std::shared_ptr<const Detail> detail_;
};

// Status: success or an error.
using Status = std::expected<void, Error>;

// OkStatus(): the successful Status.
inline Status OkStatus() { return {}; }

// Unexpected(error): shorthand for returning an error from a function that
// returns std::expected.
inline std::unexpected<Error> Unexpected(Error error) {
  return std::unexpected<Error>(std::move(error));
}

}  // namespace base

#endif  // BASE_ERROR_H_
