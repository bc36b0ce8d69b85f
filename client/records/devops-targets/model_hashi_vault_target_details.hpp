#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a HashiCorp Vault target as the service reports them. The namespaces come back as
// one text.
#define QV_FIELDS_HashiVaultTargetDetails(X)             \
  X(VaultNamespaces, "vault_namespaces", Text, optional) \
  X(VaultToken,      "vault_token",      Text, optional) \
  X(VaultUrl,        "vault_url",        Text, optional)
QV_RECORD(HashiVaultTargetDetails)

}  // namespace quorvane
