#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to updating a certificate item: its name.
#define QV_FIELDS_UpdateCertificateOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(UpdateCertificateOutput)

}  // namespace quorvane
