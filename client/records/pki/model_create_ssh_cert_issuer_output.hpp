#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating an SSH certificate issuer: its name.
#define QV_FIELDS_CreateSSHCertIssuerOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(CreateSSHCertIssuerOutput)

}  // namespace quorvane
