#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that syncs a rotated secret to a secrets connector.
#define QV_FIELDS_RotatedSecretSync(X)                        \
  X(FilterSecretValue, "filter-secret-value", Text, optional) \
  X(Json,              "json",                Bool, optional) \
  X(Name,              "name",                Text, required) \
  X(Namespace,         "namespace",           Text, optional) \
  X(RemoteSecretName,  "remote-secret-name",  Text, optional) \
  X(Token,             "token",               Text, optional) \
  X(UidToken,          "uid-token",           Text, optional) \
  X(WexlName,          "wexl-name",           Text, optional)
QV_RECORD(RotatedSecretSync)

}  // namespace quorvane
