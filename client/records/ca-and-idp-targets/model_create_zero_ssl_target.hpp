#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates a ZeroSSL target.
#define QV_FIELDS_CreateZeroSSLTarget(X)                  \
  X(ApiKey,          "api-key",           Text, required) \
  X(Comment,         "comment",           Text, optional) \
  X(Description,     "description",       Text, optional) \
  X(ImapFqdn,        "imap-fqdn",         Text, required) \
  X(ImapPassword,    "imap-password",     Text, required) \
  X(ImapPort,        "imap-port",         Text, optional) \
  X(ImapTargetEmail, "imap-target-email", Text, optional) \
  X(ImapUsername,    "imap-username",     Text, required) \
  X(Json,            "json",              Bool, optional) \
  X(Key,             "key",               Text, optional) \
  X(MaxVersions,     "max-versions",      Text, optional) \
  X(Name,            "name",              Text, required) \
  X(Timeout,         "timeout",           Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional)
QV_RECORD(CreateZeroSSLTarget)

}  // namespace quorvane
