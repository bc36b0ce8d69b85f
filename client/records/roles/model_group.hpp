#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_access_permission_assignment.hpp"

namespace quorvane {

// One group, with its user assignments.
#define QV_FIELDS_Group(X)                                                                             \
  X(AccountId,               "account_id",                 Text,                             optional) \
  X(CreationDate,            "creation_date",              DateTime,                         optional) \
  X(Description,             "description",                Text,                             optional) \
  X(GroupAlias,              "group_alias",                Text,                             optional) \
  X(GroupId,                 "group_id",                   Text,                             optional) \
  X(GroupName,               "group_name",                 Text,                             optional) \
  X(IsSubclaimsWithOperator, "is_subclaims_with_operator", Bool,                             optional) \
  X(ModificationDate,        "modification_date",          DateTime,                         optional) \
  X(UserAssignments,         "user_assignments",           List<AccessPermissionAssignment>, optional)
QV_RECORD(Group)

}  // namespace quorvane
