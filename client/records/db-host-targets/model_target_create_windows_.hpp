#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Windows target.
#define QV_FIELDS_TargetCreateWindows(X)                    \
  X(Certificate,      "certificate",        Text, optional) \
  X(ConnectionType,   "connection-type",    Text, optional) \
  X(Description,      "description",        Text, optional) \
  X(Domain,           "domain",             Text, optional) \
  X(Hostname,         "hostname",           Text, required) \
  X(Json,             "json",               Bool, optional) \
  X(Key,              "key",                Text, optional) \
  X(MaxVersions,      "max-versions",       Text, optional) \
  X(Name,             "name",               Text, required) \
  X(ParentTargetName, "parent-target-name", Text, optional) \
  X(Password,         "password",           Text, required) \
  X(Port,             "port",               Text, optional) \
  X(Token,            "token",              Text, optional) \
  X(UidToken,         "uid-token",          Text, optional) \
  X(UseTls,           "use-tls",            Text, optional) \
  X(Username,         "username",           Text, required)
QV_RECORD(TargetCreateWindows)

}  // namespace quorvane
