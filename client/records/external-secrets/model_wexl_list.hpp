#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists the secrets behind a universal secrets connector.
#define QV_FIELDS_WexlList(X)                  \
  X(Json,       "json",        Bool, optional) \
  X(ObjectType, "object-type", Text, optional) \
  X(Token,      "token",       Text, optional) \
  X(UidToken,   "uid-token",   Text, optional) \
  X(WexlName,   "wexl-name",   Text, required)
QV_RECORD(WexlList)

}  // namespace quorvane
