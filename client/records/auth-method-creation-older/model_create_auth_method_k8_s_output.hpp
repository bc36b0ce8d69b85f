#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older Kubernetes auth-method creation: the new auth method's access ID and
// private key.
#define QV_FIELDS_CreateAuthMethodK8SOutput(X) \
  X(AccessId, "access_id", Text, optional)     \
  X(PrvKey,   "prv_key",   Text, optional)
QV_RECORD(CreateAuthMethodK8SOutput)

}  // namespace quorvane
