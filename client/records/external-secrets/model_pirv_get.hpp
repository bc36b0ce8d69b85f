#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads a secret of an external secrets manager.
#define QV_FIELDS_PirvGet(X)               \
  X(PirvName, "pirv-name", Text, required) \
  X(Json,     "json",      Bool, optional) \
  X(SecretId, "secret-id", Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(PirvGet)

}  // namespace quorvane
