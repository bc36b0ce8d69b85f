#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// How the SSH bastion terminates sessions through an outside API.
#define QV_FIELDS_SshBastionSessionTermination(X) \
  X(ApiPassword, "api_password", Text, optional)  \
  X(ApiToken,    "api_token",    Text, optional)  \
  X(ApiUrl,      "api_url",      Text, optional)  \
  X(ApiUsername, "api_username", Text, optional)  \
  X(Enabled,     "enabled",      Bool, optional)
QV_RECORD(SshBastionSessionTermination)

}  // namespace quorvane
