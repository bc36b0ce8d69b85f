#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the removal of a sync: the secret and the connector (kebab-case keys).
#define QV_FIELDS_RotatedSecretDeleteSyncOutput(X) \
  X(SecretName, "secret-name", Text, optional)     \
  X(WexlName,   "wexl-name",   Text, optional)
QV_RECORD(RotatedSecretDeleteSyncOutput)

}  // namespace quorvane
