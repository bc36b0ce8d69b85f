#pragma once
// An error that carries a gRPC-style status code, for errors that are answered to the host as
// a status. Its text is the message alone, so that a status written inside another message
// shows only its message.
#include <memory>
#include <string>

#include "quorvane/qv/errors.hpp"

namespace qv {

// The status codes used here (the gRPC numbering).
enum class Code : int {
  kOk = 0,
  kCanceled = 1,
  kUnknown = 2,
  kInvalidArgument = 3,
  kDeadlineExceeded = 4,
  kNotFound = 5,
  kAlreadyExists = 6,
  kPermissionDenied = 7,
  kResourceExhausted = 8,
  kFailedPrecondition = 9,
  kAborted = 10,
  kOutOfRange = 11,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
  kDataLoss = 15,
  kUnauthenticated = 16,
};

class StatusError : public ErrorValue {
 public:
  StatusError(Code code, std::string message, Err cause = nullptr)
      : code_(code), message_(std::move(message)), cause_(std::move(cause)) {}
  std::string Error() const override { return message_; }
  Err Unwrap() const override { return cause_; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Code code_;
  std::string message_;
  Err cause_;
};

inline Err StatusErr(Code code, std::string message, Err cause = nullptr) {
  return std::make_shared<StatusError>(code, std::move(message), std::move(cause));
}

// The status code of an error: its own when it is a StatusError, Unknown for any other
// error, OK for no error.
inline Code CodeOf(const Err& e) {
  if (!e) return Code::kOk;
  if (auto s = std::dynamic_pointer_cast<const StatusError>(e)) return s->code();
  return Code::kUnknown;
}

}  // namespace qv
