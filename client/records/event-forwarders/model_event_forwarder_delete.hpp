#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes an event forwarder by name.
#define QV_FIELDS_EventForwarderDelete(X)  \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(EventForwarderDelete)

}  // namespace quorvane
