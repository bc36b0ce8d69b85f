#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates a GitHub target.
#define QV_FIELDS_CreateGithubTarget(X)                             \
  X(Comment,             "comment",                Text,  optional) \
  X(Description,         "description",            Text,  optional) \
  X(GithubAppId,         "github-app-id",          Int64, optional) \
  X(GithubAppPrivateKey, "github-app-private-key", Text,  optional) \
  X(GithubBaseUrl,       "github-base-url",        Text,  optional) \
  X(Json,                "json",                   Bool,  optional) \
  X(Key,                 "key",                    Text,  optional) \
  X(MaxVersions,         "max-versions",           Text,  optional) \
  X(Name,                "name",                   Text,  required) \
  X(Token,               "token",                  Text,  optional) \
  X(UidToken,            "uid-token",              Text,  optional)
QV_RECORD(CreateGithubTarget)

}  // namespace quorvane
