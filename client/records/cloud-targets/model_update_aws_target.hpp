#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates an AWS target.
#define QV_FIELDS_UpdateAWSTarget(X)                             \
  X(AccessKey,          "access-key",            Text, required) \
  X(AccessKeyId,        "access-key-id",         Text, required) \
  X(Comment,            "comment",               Text, optional) \
  X(Description,        "description",           Text, optional) \
  X(GenerateExternalId, "generate-external-id",  Bool, optional) \
  X(Json,               "json",                  Bool, optional) \
  X(KeepPrevVersion,    "keep-prev-version",     Text, optional) \
  X(Key,                "key",                   Text, optional) \
  X(MaxVersions,        "max-versions",          Text, optional) \
  X(Name,               "name",                  Text, required) \
  X(NewName,            "new-name",              Text, optional) \
  X(Region,             "region",                Text, optional) \
  X(RoleArn,            "role-arn",              Text, optional) \
  X(SessionToken,       "session-token",         Text, optional) \
  X(Token,              "token",                 Text, optional) \
  X(UidToken,           "uid-token",             Text, optional) \
  X(UpdateVersion,      "update-version",        Bool, optional) \
  X(UseGwCloudIdentity, "use-gw-cloud-identity", Bool, optional)
QV_RECORD(UpdateAWSTarget)

}  // namespace quorvane
