#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating a secret behind a universal secrets connector: its id and version id.
#define QV_FIELDS_WexlCreateSecretOutput(X)  \
  X(SecretId,  "secret_id",  Text, optional) \
  X(VersionId, "version_id", Text, optional)
QV_RECORD(WexlCreateSecretOutput)

}  // namespace quorvane
