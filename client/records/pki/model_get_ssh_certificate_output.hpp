#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The issued SSH certificate.
#define QV_FIELDS_GetSSHCertificateOutput(X) \
  X(Data, "data", Text, optional)            \
  X(Path, "path", Text, optional)
QV_RECORD(GetSSHCertificateOutput)

}  // namespace quorvane
