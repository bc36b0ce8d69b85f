#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the removal of a static secret synchronisation.
#define QV_FIELDS_StaticSecretDeleteSyncOutput(X) \
  X(SecretName, "secret-name", Text, optional)    \
  X(WexlName,   "wexl-name",   Text, optional)
QV_RECORD(StaticSecretDeleteSyncOutput)

}  // namespace quorvane
