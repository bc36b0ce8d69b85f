#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The token validation answer.
#define QV_FIELDS_ValidateTokenOutput(X)        \
  X(Expiration, "expiration",  Text,  optional) \
  X(IsValid,    "is_valid",    Bool,  optional) \
  X(LastRotate, "last_rotate", Text,  optional) \
  X(Reason,     "reason",      Text,  optional) \
  X(Ttl,        "ttl",         Int32, optional)
QV_RECORD(ValidateTokenOutput)

}  // namespace quorvane
