#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes the auth methods a path selects.
// "path" is always sent, as "" when never set: the client does not refuse an empty path, and
// what it selects is the service's to decide.
#define QV_FIELDS_DeleteAuthMethods(X)     \
  X(Json,     "json",      Bool, optional) \
  X(Path,     "path",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DeleteAuthMethods)

}  // namespace quorvane
