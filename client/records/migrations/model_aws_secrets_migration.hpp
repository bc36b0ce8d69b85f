#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_aws_payload.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"

namespace quorvane {

// A stored migration from AWS secrets: its common part and its source's settings.
#define QV_FIELDS_AWSSecretsMigration(X)            \
  X(General, "general", MigrationGeneral, optional) \
  X(Payload, "payload", AWSPayload,       optional)
QV_RECORD(AWSSecretsMigration)

}  // namespace quorvane
