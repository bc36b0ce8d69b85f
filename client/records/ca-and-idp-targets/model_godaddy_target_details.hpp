#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a GoDaddy target as the service reports them.
#define QV_FIELDS_GodaddyTargetDetails(X)                 \
  X(ImapFqdn,        "imap_fqdn",        Text,  optional) \
  X(ImapPassword,    "imap_password",    Text,  optional) \
  X(ImapPort,        "imap_port",        Text,  optional) \
  X(ImapUser,        "imap_user",        Text,  optional) \
  X(Key,             "key",              Text,  optional) \
  X(Secret,          "secret",           Text,  optional) \
  X(Timeout,         "timeout",          Int64, optional) \
  X(ValidationEmail, "validation_email", Text,  optional)
QV_RECORD(GodaddyTargetDetails)

}  // namespace quorvane
