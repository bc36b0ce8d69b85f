#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_gcp_payload.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"

namespace quorvane {

// A stored migration from GCP secrets: its common part and its source's settings.
#define QV_FIELDS_GCPSecretsMigration(X)            \
  X(General, "general", MigrationGeneral, optional) \
  X(Payload, "payload", GCPPayload,       optional)
QV_RECORD(GCPSecretsMigration)

}  // namespace quorvane
