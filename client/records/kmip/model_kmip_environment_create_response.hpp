#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a KMIP environment setup: its root and CA certificate (an array of byte values).
#define QV_FIELDS_KMIPEnvironmentCreateResponse(X) \
  X(CaCert, "ca_cert", List<Int32>, optional)      \
  X(Root,   "root",    Text,        optional)
QV_RECORD(KMIPEnvironmentCreateResponse)

}  // namespace quorvane
