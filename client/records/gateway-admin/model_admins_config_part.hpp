#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-admin/model_allowed_access_old.hpp"

namespace quorvane {

// The administrators part of the gateway's configuration: its allowed-access entries by name.
#define QV_FIELDS_AdminsConfigPart(X)                                                  \
  X(AdminsMigrationStatus, "admins_migration_status", Int64,                 optional) \
  X(AllowedAccess,         "allowed_access",          Map<AllowedAccessOld>, optional)
QV_RECORD(AdminsConfigPart)

}  // namespace quorvane
