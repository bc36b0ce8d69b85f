#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a GCP target.
#define QV_FIELDS_TargetCreateGcp(X)                             \
  X(Description,        "description",           Text, optional) \
  X(GcpKey,             "gcp-key",               Text, optional) \
  X(Json,               "json",                  Bool, optional) \
  X(Key,                "key",                   Text, optional) \
  X(MaxVersions,        "max-versions",          Text, optional) \
  X(Name,               "name",                  Text, required) \
  X(Token,              "token",                 Text, optional) \
  X(UidToken,           "uid-token",             Text, optional) \
  X(UseGwCloudIdentity, "use-gw-cloud-identity", Bool, optional)
QV_RECORD(TargetCreateGcp)

}  // namespace quorvane
