#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that synchronises a static secret with a universal secrets connector.
#define QV_FIELDS_StaticSecretSync(X)                       \
  X(Json,             "json",               Bool, optional) \
  X(Name,             "name",               Text, required) \
  X(Namespace,        "namespace",          Text, optional) \
  X(RemoteSecretName, "remote-secret-name", Text, optional) \
  X(Token,            "token",              Text, optional) \
  X(UidToken,         "uid-token",          Text, optional) \
  X(WexlName,         "wexl-name",          Text, optional)
QV_RECORD(StaticSecretSync)

}  // namespace quorvane
