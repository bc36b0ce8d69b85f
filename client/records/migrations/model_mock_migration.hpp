#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"
#include "quorvane/records/migrations/model_mock_payload.hpp"

namespace quorvane {

// A stored migration from the mock source: its common part and its source's settings.
#define QV_FIELDS_MockMigration(X)                  \
  X(General, "general", MigrationGeneral, optional) \
  X(Payload, "payload", MockPayload,      optional)
QV_RECORD(MockMigration)

}  // namespace quorvane
