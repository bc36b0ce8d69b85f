#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates a HashiCorp Vault target.
#define QV_FIELDS_CreateHashiVaultTarget(X)            \
  X(Description, "description",  Text,       optional) \
  X(HashiUrl,    "hashi-url",    Text,       optional) \
  X(Json,        "json",         Bool,       optional) \
  X(Key,         "key",          Text,       optional) \
  X(MaxVersions, "max-versions", Text,       optional) \
  X(Name,        "name",         Text,       required) \
  X(Namespace,   "namespace",    List<Text>, optional) \
  X(Token,       "token",        Text,       optional) \
  X(UidToken,    "uid-token",    Text,       optional) \
  X(VaultToken,  "vault-token",  Text,       optional)
QV_RECORD(CreateHashiVaultTarget)

}  // namespace quorvane
