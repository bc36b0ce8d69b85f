#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-config/model_k8_s_auths_config_last_change.hpp"
#include "quorvane/records/gateway-config/model_migrations_config_last_change.hpp"

namespace quorvane {

// What the last change of the gateway's configuration created, changed and deleted.
#define QV_FIELDS_LastConfigChange(X)                                                     \
  X(LastK8sAuthsChange,   "last_k8s_auths_change",  K8SAuthsConfigLastChange,   optional) \
  X(LastMigrationsChange, "last_migrations_change", MigrationsConfigLastChange, optional)
QV_RECORD(LastConfigChange)

}  // namespace quorvane
