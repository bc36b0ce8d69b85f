#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to changing a secret behind a universal secrets connector.
#define QV_FIELDS_WexlUpdateSecretOutput(X)  \
  X(Name,      "name",       Text, optional) \
  X(SecretId,  "secret_id",  Text, optional) \
  X(VersionId, "version_id", Text, optional)
QV_RECORD(WexlUpdateSecretOutput)

}  // namespace quorvane
