#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to changing a PKI certificate issuer: its name.
#define QV_FIELDS_UpdatePKICertIssuerOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(UpdatePKICertIssuerOutput)

}  // namespace quorvane
