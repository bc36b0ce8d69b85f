#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a GlobalSign Atlas target as the service reports them.
#define QV_FIELDS_GlobalSignAtlasTargetDetails(X) \
  X(ApiKey,    "api_key",    Text,  optional)     \
  X(ApiSecret, "api_secret", Text,  optional)     \
  X(MtlsCert,  "mtls_cert",  Text,  optional)     \
  X(MtlsKey,   "mtls_key",   Text,  optional)     \
  X(Timeout,   "timeout",    Int64, optional)
QV_RECORD(GlobalSignAtlasTargetDetails)

}  // namespace quorvane
