/*
 * Builds immutable errors behind a shared Detail record and searches them depth first; a sentinel
 * carries no record and is matched by its address.
 */
#include "base/error.h"

namespace base {

Error Error::New(std::string message) {
  return Error(std::make_shared<const Detail>(Detail{std::move(message), {}}));
}

Error Error::Wrap(std::string message, std::vector<Error> wrapped) {
  return Error(std::make_shared<const Detail>(
      Detail{std::move(message), std::move(wrapped)}));
}

std::optional<Error> Error::Join(std::vector<Error> errors) {
  if (errors.empty()) return std::nullopt;
  std::string message;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) message += '\n';
    message += errors[i].Message();
  }
  // The texts are collected before this move empties the list. A single error is wrapped too, so
  // the result has its own identity.
  return Wrap(std::move(message), std::move(errors));
}

std::string Error::Message() const {
  if (sentinel_ != nullptr) return std::string(sentinel_->text());
  return detail_->message;
}

bool Error::Is(const Sentinel& target) const {
  if (sentinel_ == &target) return true;
  if (detail_ == nullptr) return false;
  for (const Error& inner : detail_->wrapped) {
    if (inner.Is(target)) return true;
  }
  return false;
}

bool Error::Is(const Error& target) const {
  if (target.sentinel_ != nullptr) return Is(*target.sentinel_);
  // Without a detail there is nothing to compare or walk, and two null details must not count as a
  // match.
  if (detail_ == nullptr) return false;
  if (detail_ == target.detail_) return true;
  for (const Error& inner : detail_->wrapped) {
    if (inner.Is(target)) return true;
  }
  return false;
}

const std::vector<Error>& Error::Wrapped() const {
  // A static empty list keeps the returned reference valid for sentinels.
  static const std::vector<Error> kNone;
  return detail_ == nullptr ? kNone : detail_->wrapped;
}

}  // namespace base
