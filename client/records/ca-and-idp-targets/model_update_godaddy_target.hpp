#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates a GoDaddy target.
#define QV_FIELDS_UpdateGodaddyTarget(X)                  \
  X(ApiKey,          "api-key",           Text, required) \
  X(Comment,         "comment",           Text, optional) \
  X(Description,     "description",       Text, optional) \
  X(ImapFqdn,        "imap-fqdn",         Text, required) \
  X(ImapPassword,    "imap-password",     Text, required) \
  X(ImapPort,        "imap-port",         Text, optional) \
  X(ImapUsername,    "imap-username",     Text, required) \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(Key,             "key",               Text, optional) \
  X(MaxVersions,     "max-versions",      Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewName,         "new-name",          Text, optional) \
  X(Secret,          "secret",            Text, required) \
  X(Timeout,         "timeout",           Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional) \
  X(UpdateVersion,   "update-version",    Bool, optional)
QV_RECORD(UpdateGodaddyTarget)

}  // namespace quorvane
