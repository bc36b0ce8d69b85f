#pragma once
#include "client/record.hpp"

namespace quorvane {

// The answer to updating a certificate item: its name.
#define QV_FIELDS_UpdateCertificateOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(UpdateCertificateOutput)

}  // namespace quorvane
