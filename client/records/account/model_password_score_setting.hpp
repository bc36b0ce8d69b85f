#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// Whether the account scores passwords.
#define QV_FIELDS_PasswordScoreSetting(X) \
  X(Enabled, "enabled", Bool, optional)
QV_RECORD(PasswordScoreSetting)

}  // namespace quorvane
