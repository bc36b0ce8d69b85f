#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates the remote-desktop details of a Windows target; "protection_key" is
// written with an underscore.
#define QV_FIELDS_UpdateRDPTargetDetails(X)               \
  X(AdminName,       "admin-name",        Text, optional) \
  X(AdminPwd,        "admin-pwd",         Text, optional) \
  X(HostName,        "host-name",         Text, optional) \
  X(HostPort,        "host-port",         Text, optional) \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewVersion,      "new-version",       Bool, optional) \
  X(ProtectionKey,   "protection_key",    Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional)
QV_RECORD(UpdateRDPTargetDetails)

}  // namespace quorvane
