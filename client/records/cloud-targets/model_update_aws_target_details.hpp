#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates the details of an AWS target; "protection_key" is written with an
// underscore.
#define QV_FIELDS_UpdateAWSTargetDetails(X)               \
  X(AccessKey,       "access-key",        Text, optional) \
  X(AccessKeyId,     "access-key-id",     Text, optional) \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewVersion,      "new-version",       Bool, optional) \
  X(ProtectionKey,   "protection_key",    Text, optional) \
  X(Region,          "region",            Text, optional) \
  X(SessionToken,    "session-token",     Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional)
QV_RECORD(UpdateAWSTargetDetails)

}  // namespace quorvane
