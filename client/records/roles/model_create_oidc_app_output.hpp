#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to creating an OIDC application, with its client secret in clear text.
#define QV_FIELDS_CreateOidcAppOutput(X)           \
  X(ClientId,     "client_id",     Text, optional) \
  X(ClientSecret, "client_secret", Text, optional) \
  X(Name,         "name",          Text, optional)
QV_RECORD(CreateOidcAppOutput)

}  // namespace quorvane
