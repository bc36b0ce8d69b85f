#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for raw credentials of an access key.
#define QV_FIELDS_RawCreds(X)                \
  X(AccessId,  "access-id",  Text, optional) \
  X(AccessKey, "access-key", Text, optional)
QV_RECORD(RawCreds)

}  // namespace quorvane
