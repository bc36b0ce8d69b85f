#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of an auth-method creation and of the Kerberos update: the auth method's access ID,
// access key, name and private key (the access key and private key are secrets).
#define QV_FIELDS_AuthMethodCreateOutput(X)  \
  X(AccessId,  "access_id",  Text, optional) \
  X(AccessKey, "access_key", Text, optional) \
  X(Name,      "name",       Text, optional) \
  X(PrvKey,    "prv_key",    Text, optional)
QV_RECORD(AuthMethodCreateOutput)

}  // namespace quorvane
