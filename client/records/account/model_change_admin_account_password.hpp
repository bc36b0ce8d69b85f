#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the administrator's password.
#define QV_FIELDS_ChangeAdminAccountPassword(X)          \
  X(CurrentPassword, "current-password", Text, required) \
  X(Json,            "json",             Bool, optional) \
  X(NewPassword,     "new-password",     Text, required) \
  X(Token,           "token",            Text, optional) \
  X(UidToken,        "uid-token",        Text, optional)
QV_RECORD(ChangeAdminAccountPassword)

}  // namespace quorvane
