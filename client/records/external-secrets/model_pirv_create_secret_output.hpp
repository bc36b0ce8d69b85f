#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating a secret in an external secrets manager: its id and version id.
#define QV_FIELDS_PirvCreateSecretOutput(X)  \
  X(SecretId,  "secret_id",  Text, optional) \
  X(VersionId, "version_id", Text, optional)
QV_RECORD(PirvCreateSecretOutput)

}  // namespace quorvane
