#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a GCP secrets migration source (the credentials are one JSON document in a
// text).
#define QV_FIELDS_GCPPayload(X)                                 \
  X(GcpCredentialsJson, "gcp_credentials_json", Text, optional)
QV_RECORD(GCPPayload)

}  // namespace quorvane
