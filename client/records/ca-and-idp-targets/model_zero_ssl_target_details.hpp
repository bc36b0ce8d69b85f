#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a ZeroSSL target as the service reports them.
#define QV_FIELDS_ZeroSSLTargetDetails(X)                 \
  X(ApiKey,          "api_key",          Text,  optional) \
  X(ImapFqdn,        "imap_fqdn",        Text,  optional) \
  X(ImapPassword,    "imap_password",    Text,  optional) \
  X(ImapPort,        "imap_port",        Text,  optional) \
  X(ImapUser,        "imap_user",        Text,  optional) \
  X(Timeout,         "timeout",          Int64, optional) \
  X(ValidationEmail, "validation_email", Text,  optional)
QV_RECORD(ZeroSSLTargetDetails)

}  // namespace quorvane
