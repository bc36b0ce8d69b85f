#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that sets the state of the KMIP environment (a text).
#define QV_FIELDS_KmipSetServerState(X)    \
  X(Json,     "json",      Bool, optional) \
  X(State,    "state",     Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(KmipSetServerState)

}  // namespace quorvane
