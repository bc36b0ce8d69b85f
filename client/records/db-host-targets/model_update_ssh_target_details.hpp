#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates the details of an SSH target; "protection_key" is written with an
// underscore.
#define QV_FIELDS_UpdateSSHTargetDetails(X)                     \
  X(Host,               "host",                 Text, optional) \
  X(Json,               "json",                 Bool, optional) \
  X(KeepPrevVersion,    "keep-prev-version",    Text, optional) \
  X(Name,               "name",                 Text, required) \
  X(NewVersion,         "new-version",          Bool, optional) \
  X(Port,               "port",                 Text, optional) \
  X(PrivateKey,         "private-key",          Text, optional) \
  X(PrivateKeyPassword, "private-key-password", Text, optional) \
  X(ProtectionKey,      "protection_key",       Text, optional) \
  X(SshPassword,        "ssh-password",         Text, optional) \
  X(SshUsername,        "ssh-username",         Text, optional) \
  X(Token,              "token",                Text, optional) \
  X(UidToken,           "uid-token",            Text, optional)
QV_RECORD(UpdateSSHTargetDetails)

}  // namespace quorvane
