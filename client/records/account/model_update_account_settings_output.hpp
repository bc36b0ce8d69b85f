#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an account settings update.
#define QV_FIELDS_UpdateAccountSettingsOutput(X) \
  X(Updated, "updated", Bool, optional)
QV_RECORD(UpdateAccountSettingsOutput)

}  // namespace quorvane
