#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The account's password expiration settings.
#define QV_FIELDS_PasswordExpirationInfo(X)                              \
  X(DaysBeforeExpire,       "days_before_expire",       Int64, optional) \
  X(DaysBeforeNotification, "days_before_notification", Int64, optional) \
  X(DaysUntilExpire,        "days_until_expire",        Int64, optional) \
  X(Enable,                 "enable",                   Bool,  optional)
QV_RECORD(PasswordExpirationInfo)

}  // namespace quorvane
