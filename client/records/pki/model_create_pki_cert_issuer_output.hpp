#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating a PKI certificate issuer: its name.
#define QV_FIELDS_CreatePKICertIssuerOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(CreatePKICertIssuerOutput)

}  // namespace quorvane
