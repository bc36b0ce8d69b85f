#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates a ZeroSSL target.
#define QV_FIELDS_TargetUpdateZeroSSL(X)                  \
  X(ApiKey,          "api-key",           Text, required) \
  X(Description,     "description",       Text, optional) \
  X(ImapFqdn,        "imap-fqdn",         Text, required) \
  X(ImapPassword,    "imap-password",     Text, required) \
  X(ImapPort,        "imap-port",         Text, optional) \
  X(ImapTargetEmail, "imap-target-email", Text, optional) \
  X(ImapUsername,    "imap-username",     Text, required) \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(Key,             "key",               Text, optional) \
  X(MaxVersions,     "max-versions",      Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewName,         "new-name",          Text, optional) \
  X(Timeout,         "timeout",           Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional)
QV_RECORD(TargetUpdateZeroSSL)

}  // namespace quorvane
