#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the token tree of a universal-identity token.
#define QV_FIELDS_UidListChildren(X)                    \
  X(AuthMethodName, "auth-method-name", Text, optional) \
  X(Json,           "json",             Bool, optional) \
  X(Token,          "token",            Text, optional) \
  X(UidToken,       "uid-token",        Text, optional)
QV_RECORD(UidListChildren)

}  // namespace quorvane
