#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to changing a secret of an external secrets manager.
#define QV_FIELDS_PirvUpdateSecretOutput(X)  \
  X(Name,      "name",       Text, optional) \
  X(SecretId,  "secret_id",  Text, optional) \
  X(VersionId, "version_id", Text, optional)
QV_RECORD(PirvUpdateSecretOutput)

}  // namespace quorvane
