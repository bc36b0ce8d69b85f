#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older request that deletes an event forwarder by name.
#define QV_FIELDS_DeleteEventForwarder(X)  \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DeleteEventForwarder)

}  // namespace quorvane
