#pragma once
// Errors are values: every fallible function returns an Err (null when it succeeded).
// An error has a text, may keep a cause (the "%w" of a wrapping message), and callers
// tell kinds apart by their C++ type through ErrorAs.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

class ErrorValue;
// An error, or null for none. A returned Err is to be looked at: [[nodiscard]] makes dropping
// one a warning, and a caller that means to drop it says so with (void).
class [[nodiscard]] Err : public std::shared_ptr<const ErrorValue> {
 public:
  using shared_ptr::shared_ptr;
  Err() noexcept = default;
  Err(std::shared_ptr<const ErrorValue> e) noexcept : shared_ptr(std::move(e)) {}
};

class ErrorValue {
 public:
  virtual ~ErrorValue() = default;
  // The error's text.
  virtual std::string Error() const = 0;
  // The wrapped cause, or null.
  virtual Err Unwrap() const { return nullptr; }
};

// A plain error with a fixed text and an optional cause.
class PlainError : public ErrorValue {
 public:
  explicit PlainError(std::string text, Err cause = nullptr) : text_(std::move(text)), cause_(std::move(cause)) {}
  std::string Error() const override { return text_; }
  Err Unwrap() const override { return cause_; }

 private:
  std::string text_;
  Err cause_;
};

// A plain error with this text. (MakeError, WrapError and ErrorText are out of line: an inline
// body is compiled, with what it instantiates, in every unit that includes this header.)
Err MakeError(std::string text);
// An error whose text already holds the cause's text and which keeps the cause.
Err WrapError(std::string text, Err cause);

// The error's text, or "<nil>" for no error.
std::string ErrorText(const Err& e);

// The first error in the chain of causes that is of type E, or null.
template <class E>
std::shared_ptr<const E> ErrorAs(const Err& e) {
  for (Err cur = e; cur; cur = cur->Unwrap()) {
    if (auto p = std::dynamic_pointer_cast<const E>(cur)) return p;
  }
  return nullptr;
}

// Whether target is e or one of its causes.
inline bool ErrorIs(const Err& e, const Err& target) {
  for (Err cur = e; cur; cur = cur->Unwrap())
    if (cur == target) return true;
  return false;
}

// A value together with an error, for functions that return one value besides the error.
template <class T>
struct [[nodiscard]] Result {
  T value{};
  Err err;
  bool ok() const { return !err; }
};

}  // namespace qv
