#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a Docker Hub target as the service reports them.
#define QV_FIELDS_DockerhubTargetDetails(X) \
  X(Password, "password",  Text, optional)  \
  X(UserName, "user_name", Text, optional)
QV_RECORD(DockerhubTargetDetails)

}  // namespace quorvane
