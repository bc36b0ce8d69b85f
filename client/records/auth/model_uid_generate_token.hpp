#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for a new universal-identity token.
#define QV_FIELDS_UidGenerateToken(X)                   \
  X(AuthMethodName, "auth-method-name", Text, required) \
  X(Json,           "json",             Bool, optional) \
  X(Token,          "token",            Text, optional) \
  X(UidToken,       "uid-token",        Text, optional)
QV_RECORD(UidGenerateToken)

}  // namespace quorvane
