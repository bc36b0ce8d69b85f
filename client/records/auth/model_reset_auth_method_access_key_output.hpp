#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an access-key reset: the new access key.
#define QV_FIELDS_ResetAuthMethodAccessKeyOutput(X) \
  X(AccessKey, "access_key", Text, optional)
QV_RECORD(ResetAuthMethodAccessKeyOutput)

}  // namespace quorvane
