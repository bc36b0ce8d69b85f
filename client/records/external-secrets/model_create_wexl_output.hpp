#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating a universal secrets connector item: its id and name.
#define QV_FIELDS_CreateWEXLOutput(X)                                                   \
  X(UniversalSecretsConnectorId,   "universal_secrets_connector_id",   Int64, optional) \
  X(UniversalSecretsConnectorName, "universal_secrets_connector_name", Text,  optional)
QV_RECORD(CreateWEXLOutput)

}  // namespace quorvane
