#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating an external secrets manager item: its id and name.
#define QV_FIELDS_CreatePIRVOutput(X)                                           \
  X(ExternalSecretManagerId,   "external_secret_manager_id",   Int64, optional) \
  X(ExternalSecretManagerName, "external_secret_manager_name", Text,  optional)
QV_RECORD(CreatePIRVOutput)

}  // namespace quorvane
