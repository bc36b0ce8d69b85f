#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the public part of an RSA key.
#define QV_FIELDS_GetRSAPublic(X)          \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GetRSAPublic)

}  // namespace quorvane
