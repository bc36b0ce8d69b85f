#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_windows_service.hpp"

namespace quorvane {

// The rotation settings and state of a rotated secret.
#define QV_FIELDS_RotatedSecretDetailsInfo(X)                                                       \
  X(DeletePreviousVersionInDays, "delete_previous_version_in_days", Int32,                optional) \
  X(EnableCustomPasswordPolicy,  "enable_custom_password_policy",   Bool,                 optional) \
  X(GraceRotation,               "grace_rotation",                  Bool,                 optional) \
  X(GraceRotationHour,           "grace_rotation_hour",             Int32,                optional) \
  X(GraceRotationInterval,       "grace_rotation_interval",         Int32,                optional) \
  X(GwClusterId,                 "gw_cluster_id",                   Int64,                optional) \
  X(LastRotationError,           "last_rotation_error",             Text,                 optional) \
  X(ManagedByQuorvane,           "managed_by_quorvane",             Bool,                 optional) \
  X(MaxVersions,                 "max_versions",                    Int64,                optional) \
  X(NextAutoRotateType,          "next_auto_rotate_type",           Text,                 optional) \
  X(NumberOfVersionsToSave,      "number_of_versions_to_save",      Int32,                optional) \
  X(RotationHour,                "rotation_hour",                   Int32,                optional) \
  X(RotationIntervalMin,         "rotation_interval_min",           Bool,                 optional) \
  X(RotationStatement,           "rotation_statement",              Text,                 optional) \
  X(RotatorCredsType,            "rotator_creds_type",              Text,                 optional) \
  X(RotatorStatus,               "rotator_status",                  Text,                 optional) \
  X(RotatorType,                 "rotator_type",                    Text,                 optional) \
  X(SamePassword,                "same_password",                   Bool,                 optional) \
  X(ServicesDetails,             "services_details",                List<WindowsService>, optional) \
  X(TimeoutSeconds,              "timeout_seconds",                 Int64,                optional)
QV_RECORD(RotatedSecretDetailsInfo)

}  // namespace quorvane
