#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an Azure Key Vault migration source.
#define QV_FIELDS_AzurePayload(X)     \
  X(Client, "client", Text, optional) \
  X(Name,   "name",   Text, optional) \
  X(Secret, "secret", Text, optional) \
  X(Tenant, "tenant", Text, optional)
QV_RECORD(AzurePayload)

}  // namespace quorvane
