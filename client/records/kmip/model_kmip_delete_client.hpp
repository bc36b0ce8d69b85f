#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one KMIP client, by name or ID.
#define QV_FIELDS_KmipDeleteClient(X)      \
  X(ClientId, "client-id", Text, optional) \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(KmipDeleteClient)

}  // namespace quorvane
