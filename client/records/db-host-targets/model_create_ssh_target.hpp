#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates an SSH target.
#define QV_FIELDS_CreateSSHTarget(X)                            \
  X(Comment,            "comment",              Text, optional) \
  X(Description,        "description",          Text, optional) \
  X(Host,               "host",                 Text, optional) \
  X(Json,               "json",                 Bool, optional) \
  X(Key,                "key",                  Text, optional) \
  X(MaxVersions,        "max-versions",         Text, optional) \
  X(Name,               "name",                 Text, required) \
  X(Port,               "port",                 Text, optional) \
  X(PrivateKey,         "private-key",          Text, optional) \
  X(PrivateKeyPassword, "private-key-password", Text, optional) \
  X(SshPassword,        "ssh-password",         Text, optional) \
  X(SshUsername,        "ssh-username",         Text, optional) \
  X(Token,              "token",                Text, optional) \
  X(UidToken,           "uid-token",            Text, optional)
QV_RECORD(CreateSSHTarget)

}  // namespace quorvane
