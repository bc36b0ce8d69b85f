#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes the KMIP environment (sent with DELETE).
#define QV_FIELDS_KmipDeleteServer(X)      \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(KmipDeleteServer)

}  // namespace quorvane
