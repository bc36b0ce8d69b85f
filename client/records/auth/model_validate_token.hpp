#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The token validation request.
#define QV_FIELDS_ValidateToken(X)  \
  X(Json,  "json",  Bool, optional) \
  X(Token, "token", Text, optional)
QV_RECORD(ValidateToken)

}  // namespace quorvane
