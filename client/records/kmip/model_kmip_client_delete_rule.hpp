#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that deletes one access rule of a KMIP client.
#define QV_FIELDS_KmipClientDeleteRule(X)  \
  X(ClientId, "client-id", Text, optional) \
  X(Json,     "json",      Bool, optional) \
  X(Name,     "name",      Text, optional) \
  X(Path,     "path",      Text, required) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(KmipClientDeleteRule)

}  // namespace quorvane
