#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_azure_payload.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"

namespace quorvane {

// A stored migration from Azure Key Vault: its common part and its source's settings.
#define QV_FIELDS_AzureKeyVaultMigration(X)         \
  X(General, "general", MigrationGeneral, optional) \
  X(Payload, "payload", AzurePayload,     optional)
QV_RECORD(AzureKeyVaultMigration)

}  // namespace quorvane
