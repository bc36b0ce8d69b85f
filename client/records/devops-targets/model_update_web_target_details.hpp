#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates the details of a web target; "protection_key" is written with an
// underscore.
#define QV_FIELDS_UpdateWebTargetDetails(X)               \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewVersion,      "new-version",       Bool, optional) \
  X(ProtectionKey,   "protection_key",    Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional) \
  X(Url,             "url",               Text, optional)
QV_RECORD(UpdateWebTargetDetails)

}  // namespace quorvane
