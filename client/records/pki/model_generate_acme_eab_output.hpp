#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// ACME external account binding credentials.
#define QV_FIELDS_GenerateAcmeEabOutput(X)       \
  X(ExpiresAt, "expires_at", DateTime, optional) \
  X(Kid,       "kid",        Text,     optional) \
  X(MacKey,    "mac_key",    Text,     optional)
QV_RECORD(GenerateAcmeEabOutput)

}  // namespace quorvane
