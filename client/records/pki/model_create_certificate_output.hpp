#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to storing a certificate item: its name.
#define QV_FIELDS_CreateCertificateOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(CreateCertificateOutput)

}  // namespace quorvane
