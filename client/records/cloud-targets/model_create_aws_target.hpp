#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates an AWS target.
#define QV_FIELDS_CreateAWSTarget(X)                             \
  X(AccessKey,          "access-key",            Text, required) \
  X(AccessKeyId,        "access-key-id",         Text, required) \
  X(Comment,            "comment",               Text, optional) \
  X(Description,        "description",           Text, optional) \
  X(GenerateExternalId, "generate-external-id",  Bool, optional) \
  X(Json,               "json",                  Bool, optional) \
  X(Key,                "key",                   Text, optional) \
  X(MaxVersions,        "max-versions",          Text, optional) \
  X(Name,               "name",                  Text, required) \
  X(Region,             "region",                Text, optional) \
  X(RoleArn,            "role-arn",              Text, optional) \
  X(SessionToken,       "session-token",         Text, optional) \
  X(Token,              "token",                 Text, optional) \
  X(UidToken,           "uid-token",             Text, optional) \
  X(UseGwCloudIdentity, "use-gw-cloud-identity", Bool, optional)
QV_RECORD(CreateAWSTarget)

}  // namespace quorvane
