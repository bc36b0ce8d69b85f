#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older Kubernetes auth-method update: the auth method's private key.
#define QV_FIELDS_UpdateAuthMethodK8SOutput(X) \
  X(PrvKey, "prv_key", Text, optional)
QV_RECORD(UpdateAuthMethodK8SOutput)

}  // namespace quorvane
