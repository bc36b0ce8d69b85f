#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that moves the KMIP environment to another root.
#define QV_FIELDS_KmipMoveServer(X)        \
  X(Json,     "json",      Bool, optional) \
  X(NewRoot,  "new-root",  Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(KmipMoveServer)

}  // namespace quorvane
