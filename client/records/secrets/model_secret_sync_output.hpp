#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a static secret synchronisation.
#define QV_FIELDS_SecretSyncOutput(X)                       \
  X(RemoteSecretName, "remote-secret-name", Text, optional) \
  X(SecretName,       "secret-name",        Text, optional) \
  X(WexlName,         "wexl-name",          Text, optional)
QV_RECORD(SecretSyncOutput)

}  // namespace quorvane
