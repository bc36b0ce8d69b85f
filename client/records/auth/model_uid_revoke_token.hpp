#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to revoke a universal-identity token.
#define QV_FIELDS_UidRevokeToken(X)                     \
  X(AuthMethodName, "auth-method-name", Text, optional) \
  X(Json,           "json",             Bool, optional) \
  X(RevokeToken,    "revoke-token",     Text, required) \
  X(RevokeType,     "revoke-type",      Text, required) \
  X(Token,          "token",            Text, optional) \
  X(UidToken,       "uid-token",        Text, optional)
QV_RECORD(UidRevokeToken)

}  // namespace quorvane
