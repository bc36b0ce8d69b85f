#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an Artifactory target.
#define QV_FIELDS_TargetCreateArtifactory(X)                        \
  X(ArtifactoryAdminName, "artifactory-admin-name", Text, required) \
  X(ArtifactoryAdminPwd,  "artifactory-admin-pwd",  Text, required) \
  X(BaseUrl,              "base-url",               Text, required) \
  X(Description,          "description",            Text, optional) \
  X(Json,                 "json",                   Bool, optional) \
  X(Key,                  "key",                    Text, optional) \
  X(MaxVersions,          "max-versions",           Text, optional) \
  X(Name,                 "name",                   Text, required) \
  X(Token,                "token",                  Text, optional) \
  X(UidToken,             "uid-token",              Text, optional)
QV_RECORD(TargetCreateArtifactory)

}  // namespace quorvane
