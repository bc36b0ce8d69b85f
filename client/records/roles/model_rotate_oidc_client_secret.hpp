#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for a new client secret of an OIDC application.
// "name" is always sent, as "" when never set.
#define QV_FIELDS_RotateOidcClientSecret(X) \
  X(Json,     "json",      Bool, optional)  \
  X(Name,     "name",      Text, required)  \
  X(Token,    "token",     Text, optional)  \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(RotateOidcClientSecret)

}  // namespace quorvane
