#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that has the gateway rotate a secret now. "RotateAllServicesBoolean" (a boolean)
// and "rotate-all-services" (a text) are independent: each is sent only when set.
#define QV_FIELDS_RotateSecret(X)                                         \
  X(RotateAllServicesBoolean, "RotateAllServicesBoolean", Bool, optional) \
  X(Json,                     "json",                     Bool, optional) \
  X(Name,                     "name",                     Text, required) \
  X(RotateAllServices,        "rotate-all-services",      Text, optional) \
  X(Token,                    "token",                    Text, optional) \
  X(UidToken,                 "uid-token",                Text, optional)
QV_RECORD(RotateSecret)

}  // namespace quorvane
