#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older API-key auth-method creation: the new auth method's access ID, access
// key and name.
#define QV_FIELDS_CreateAuthMethodOutput(X)  \
  X(AccessId,  "access_id",  Text, optional) \
  X(AccessKey, "access_key", Text, optional) \
  X(Name,      "name",       Text, optional)
QV_RECORD(CreateAuthMethodOutput)

}  // namespace quorvane
