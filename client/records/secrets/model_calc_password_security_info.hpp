#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the security information of a password.
#define QV_FIELDS_CalcPasswordSecurityInfo(X) \
  X(Json,      "json",       Bool,  optional) \
  X(MinLength, "min_length", Int64, optional) \
  X(Password,  "password",   Text,  optional) \
  X(Token,     "token",      Text,  optional) \
  X(UidToken,  "uid-token",  Text,  optional)
QV_RECORD(CalcPasswordSecurityInfo)

}  // namespace quorvane
