#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The caller's permissions on a path.
#define QV_FIELDS_DescribePermissionsOutput(X) \
  X(ClientPermissions, "client_permissions", List<Text>, optional)
QV_RECORD(DescribePermissionsOutput)

}  // namespace quorvane
