#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an Active Directory migration source (ports as texts, the ignore list as
// a map of booleans).
#define QV_FIELDS_ActiveDirectoryPayload(X)                                                                    \
  X(ActiveDirectoryTargetId,               "active_directory_target_id",                 Int64,      optional) \
  X(AutoRotate,                            "auto_rotate",                                Bool,       optional) \
  X(AutoRotateIntervalInDays,              "auto_rotate_interval_in_days",               Int32,      optional) \
  X(AutoRotateRotationHour,                "auto_rotate_rotation_hour",                  Int32,      optional) \
  X(ComputerBaseDn,                        "computer_base_dn",                           Text,       optional) \
  X(DiscoverLocalUsers,                    "discover_local_users",                       Bool,       optional) \
  X(DiscoverServices,                      "discover_services",                          Bool,       optional) \
  X(DiscoveryTypes,                        "discovery_types",                            List<Text>, optional) \
  X(DomainName,                            "domain_name",                                Text,       optional) \
  X(DomainServerTargetsPathTemplate,       "domain_server_targets_path_template",        Text,       optional) \
  X(DomainUsersRotatedSecretsPathTemplate, "domain_users_rotated_secrets_path_template", Text,       optional) \
  X(EnableRdpSra,                          "enable_rdp_sra",                             Bool,       optional) \
  X(LocalUsersIgnoreList,                  "local_users_ignore_list",                    Map<Bool>,  optional) \
  X(LocalUsersRotatedSecretsPathTemplate,  "local_users_rotated_secrets_path_template",  Text,       optional) \
  X(OsFilter,                              "os_filter",                                  Text,       optional) \
  X(SshPort,                               "ssh_port",                                   Text,       optional) \
  X(TargetFormat,                          "target_format",                              Text,       optional) \
  X(TargetsType,                           "targets_type",                               Text,       optional) \
  X(UserBaseDn,                            "user_base_dn",                               Text,       optional) \
  X(UserGroups,                            "user_groups",                                List<Text>, optional) \
  X(WinrmOverHttp,                         "winrm_over_http",                            Bool,       optional) \
  X(WinrmPort,                             "winrm_port",                                 Text,       optional)
QV_RECORD(ActiveDirectoryPayload)

}  // namespace quorvane
