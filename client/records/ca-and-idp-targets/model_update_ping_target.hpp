#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates a Ping target.
#define QV_FIELDS_UpdatePingTarget(X)                          \
  X(AdministrativePort, "administrative-port", Text, optional) \
  X(AuthorizationPort,  "authorization-port",  Text, optional) \
  X(Comment,            "comment",             Text, optional) \
  X(Description,        "description",         Text, optional) \
  X(Json,               "json",                Bool, optional) \
  X(KeepPrevVersion,    "keep-prev-version",   Text, optional) \
  X(Key,                "key",                 Text, optional) \
  X(MaxVersions,        "max-versions",        Text, optional) \
  X(Name,               "name",                Text, required) \
  X(NewName,            "new-name",            Text, optional) \
  X(Password,           "password",            Text, optional) \
  X(PingUrl,            "ping-url",            Text, optional) \
  X(PrivilegedUser,     "privileged-user",     Text, optional) \
  X(Token,              "token",               Text, optional) \
  X(UidToken,           "uid-token",           Text, optional) \
  X(UpdateVersion,      "update-version",      Bool, optional)
QV_RECORD(UpdatePingTarget)

}  // namespace quorvane
