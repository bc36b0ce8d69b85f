#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a GlobalSign target as the service reports them.
#define QV_FIELDS_GlobalSignGCCTargetDetails(X) \
  X(Email,     "email",      Text,  optional)   \
  X(FirstName, "first_name", Text,  optional)   \
  X(LastName,  "last_name",  Text,  optional)   \
  X(Password,  "password",   Text,  optional)   \
  X(Phone,     "phone",      Text,  optional)   \
  X(ProfileId, "profile_id", Text,  optional)   \
  X(Timeout,   "timeout",    Int64, optional)   \
  X(Username,  "username",   Text,  optional)
QV_RECORD(GlobalSignGCCTargetDetails)

}  // namespace quorvane
