#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates a Windows target.
#define QV_FIELDS_UpdateWindowsTarget(X)                    \
  X(Certificate,      "certificate",        Text, optional) \
  X(ConnectionType,   "connection-type",    Text, optional) \
  X(Description,      "description",        Text, optional) \
  X(Domain,           "domain",             Text, optional) \
  X(Hostname,         "hostname",           Text, required) \
  X(Json,             "json",               Bool, optional) \
  X(KeepPrevVersion,  "keep-prev-version",  Text, optional) \
  X(Key,              "key",                Text, optional) \
  X(MaxVersions,      "max-versions",       Text, optional) \
  X(Name,             "name",               Text, required) \
  X(NewName,          "new-name",           Text, optional) \
  X(ParentTargetName, "parent-target-name", Text, optional) \
  X(Password,         "password",           Text, required) \
  X(Port,             "port",               Text, optional) \
  X(Token,            "token",              Text, optional) \
  X(UidToken,         "uid-token",          Text, optional) \
  X(UpdateVersion,    "update-version",     Bool, optional) \
  X(UseTls,           "use-tls",            Text, optional) \
  X(Username,         "username",           Text, required)
QV_RECORD(UpdateWindowsTarget)

}  // namespace quorvane
