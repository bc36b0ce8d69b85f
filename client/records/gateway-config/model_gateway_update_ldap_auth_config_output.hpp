#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a change of the gateway's LDAP auth configuration.
#define QV_FIELDS_GatewayUpdateLdapAuthConfigOutput(X) \
  X(Updated, "updated", Bool, optional)
QV_RECORD(GatewayUpdateLdapAuthConfigOutput)

}  // namespace quorvane
