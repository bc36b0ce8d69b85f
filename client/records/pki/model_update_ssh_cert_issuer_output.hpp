#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to changing an SSH certificate issuer: its name.
#define QV_FIELDS_UpdateSSHCertIssuerOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(UpdateSSHCertIssuerOutput)

}  // namespace quorvane
