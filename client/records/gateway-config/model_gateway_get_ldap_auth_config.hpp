#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the gateway's LDAP auth configuration.
#define QV_FIELDS_GatewayGetLdapAuthConfig(X) \
  X(Json,     "json",      Bool, optional)    \
  X(Token,    "token",     Text, optional)    \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayGetLdapAuthConfig)

}  // namespace quorvane
