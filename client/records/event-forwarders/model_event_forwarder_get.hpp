#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads an event forwarder by name.
#define QV_FIELDS_EventForwarderGet(X)     \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(EventForwarderGet)

}  // namespace quorvane
