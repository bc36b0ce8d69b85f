#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the KMIP clients.
#define QV_FIELDS_KmipListClients(X)       \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(KmipListClients)

}  // namespace quorvane
