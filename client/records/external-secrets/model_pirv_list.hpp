#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists the secrets of an external secrets manager.
#define QV_FIELDS_PirvList(X)              \
  X(PirvName, "pirv-name", Text, required) \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(PirvList)

}  // namespace quorvane
