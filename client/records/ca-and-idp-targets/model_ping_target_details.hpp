#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a Ping target as the service reports them.
#define QV_FIELDS_PingTargetDetails(X)                         \
  X(AdministrativePort, "administrative_port", Text, optional) \
  X(AuthorizationPort,  "authorization_port",  Text, optional) \
  X(PingUrl,            "ping_url",            Text, optional) \
  X(PrivilegedUser,     "privileged_user",     Text, optional) \
  X(UserPassword,       "user_password",       Text, optional)
QV_RECORD(PingTargetDetails)

}  // namespace quorvane
