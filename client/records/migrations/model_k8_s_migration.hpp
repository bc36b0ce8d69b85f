#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_k8_s_payload.hpp"
#include "quorvane/records/migrations/model_migration_general.hpp"

namespace quorvane {

// A stored migration from Kubernetes: its common part and its source's settings.
#define QV_FIELDS_K8SMigration(X)                   \
  X(General, "general", MigrationGeneral, optional) \
  X(Payload, "payload", K8SPayload,       optional)
QV_RECORD(K8SMigration)

}  // namespace quorvane
