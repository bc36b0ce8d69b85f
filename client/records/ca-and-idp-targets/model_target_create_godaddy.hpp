#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a GoDaddy target.
#define QV_FIELDS_TargetCreateGodaddy(X)           \
  X(ApiKey,       "api-key",       Text, required) \
  X(Description,  "description",   Text, optional) \
  X(ImapFqdn,     "imap-fqdn",     Text, required) \
  X(ImapPassword, "imap-password", Text, required) \
  X(ImapPort,     "imap-port",     Text, optional) \
  X(ImapUsername, "imap-username", Text, required) \
  X(Json,         "json",          Bool, optional) \
  X(Key,          "key",           Text, optional) \
  X(MaxVersions,  "max-versions",  Text, optional) \
  X(Name,         "name",          Text, required) \
  X(Secret,       "secret",        Text, required) \
  X(Timeout,      "timeout",       Text, optional) \
  X(Token,        "token",         Text, optional) \
  X(UidToken,     "uid-token",     Text, optional)
QV_RECORD(TargetCreateGodaddy)

}  // namespace quorvane
