#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates a GCP target.
#define QV_FIELDS_UpdateGcpTarget(X)                             \
  X(Comment,            "comment",               Text, optional) \
  X(Description,        "description",           Text, optional) \
  X(GcpKey,             "gcp-key",               Text, optional) \
  X(Json,               "json",                  Bool, optional) \
  X(KeepPrevVersion,    "keep-prev-version",     Text, optional) \
  X(Key,                "key",                   Text, optional) \
  X(MaxVersions,        "max-versions",          Text, optional) \
  X(Name,               "name",                  Text, required) \
  X(NewName,            "new-name",              Text, optional) \
  X(Token,              "token",                 Text, optional) \
  X(UidToken,           "uid-token",             Text, optional) \
  X(UpdateVersion,      "update-version",        Bool, optional) \
  X(UseGwCloudIdentity, "use-gw-cloud-identity", Bool, optional)
QV_RECORD(UpdateGcpTarget)

}  // namespace quorvane
