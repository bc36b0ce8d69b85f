#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One access or group permission assignment of an OIDC client.
#define QV_FIELDS_AccessOrGroupPermissionAssignment(X)            \
  X(AccessId,       "access_id",       Text,            optional) \
  X(AccessType,     "access_type",     Text,            optional) \
  X(AssignmentName, "assignment_name", Text,            optional) \
  X(AssignmentType, "assignment_type", Text,            optional) \
  X(GroupId,        "group_id",        Text,            optional) \
  X(SubClaims,      "sub_claims",      Map<List<Text>>, optional)
QV_RECORD(AccessOrGroupPermissionAssignment)

}  // namespace quorvane
