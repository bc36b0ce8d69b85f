#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a KMIP client creation: its ID, certificate and key.
#define QV_FIELDS_KmipCreateClientOutput(X)     \
  X(Certificate, "certificate", Text, optional) \
  X(Id,          "id",          Text, optional) \
  X(Key,         "key",         Text, optional)
QV_RECORD(KmipCreateClientOutput)

}  // namespace quorvane
