#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_role_auth_method_association.hpp"
#include "quorvane/records/roles/model_rules.hpp"

namespace quorvane {

// One role as the service describes it: its rules, the auth methods associated with it and
// its dates. "delete_protection" is a boolean here, while role requests send it as text.
#define QV_FIELDS_Role(X)                                                                       \
  X(AccessDate,           "access_date",             DateTime,                        optional) \
  X(AccessDateDisplay,    "access_date_display",     Text,                            optional) \
  X(ClientPermissions,    "client_permissions",      List<Text>,                      optional) \
  X(Comment,              "comment",                 Text,                            optional) \
  X(CreationDate,         "creation_date",           DateTime,                        optional) \
  X(DeleteProtection,     "delete_protection",       Bool,                            optional) \
  X(ModificationDate,     "modification_date",       DateTime,                        optional) \
  X(RoleAuthMethodsAssoc, "role_auth_methods_assoc", List<RoleAuthMethodAssociation>, optional) \
  X(RoleId,               "role_id",                 Int64,                           optional) \
  X(RoleName,             "role_name",               Text,                            optional) \
  X(Rules,                "rules",                   Rules,                           optional)
QV_RECORD(Role)

}  // namespace quorvane
