#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a server-inventory migration source (the ignore list as a map of booleans).
#define QV_FIELDS_ServerInventoryPayload(X)                                                       \
  X(AutoRotate,                      "auto_rotate",                         Bool,       optional) \
  X(AutoRotateIntervalInDays,        "auto_rotate_interval_in_days",        Int32,      optional) \
  X(AutoRotateRotationHour,          "auto_rotate_rotation_hour",           Int32,      optional) \
  X(EnableRdpSra,                    "enable_rdp_sra",                      Bool,       optional) \
  X(MigrationTargetId,               "migration_target_id",                 Int64,      optional) \
  X(ServerTargetsPathTemplate,       "server_targets_path_template",        Text,       optional) \
  X(UserGroups,                      "user_groups",                         List<Text>, optional) \
  X(UsersIgnoreList,                 "users_ignore_list",                   Map<Bool>,  optional) \
  X(UsersRotatedSecretsPathTemplate, "users_rotated_secrets_path_template", Text,       optional)
QV_RECORD(ServerInventoryPayload)

}  // namespace quorvane
