#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One user assignment of a group: an access id and type, with sub-claims.
#define QV_FIELDS_AccessPermissionAssignment(X)           \
  X(AccessId,   "access_id",   Text,            optional) \
  X(AccessType, "access_type", Text,            optional) \
  X(SubClaims,  "sub_claims",  Map<List<Text>>, optional)
QV_RECORD(AccessPermissionAssignment)

}  // namespace quorvane
