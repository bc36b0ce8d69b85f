#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a GitHub producer through the gateway.
#define QV_FIELDS_GatewayUpdateProducerGithub(X)                                 \
  X(DeleteProtection,         "delete_protection",         Text,       optional) \
  X(GithubAppId,              "github-app-id",             Int64,      optional) \
  X(GithubAppPrivateKey,      "github-app-private-key",    Text,       optional) \
  X(GithubBaseUrl,            "github-base-url",           Text,       optional) \
  X(InstallationId,           "installation-id",           Int64,      optional) \
  X(InstallationOrganization, "installation-organization", Text,       optional) \
  X(InstallationRepository,   "installation-repository",   Text,       optional) \
  X(Json,                     "json",                      Bool,       optional) \
  X(Name,                     "name",                      Text,       required) \
  X(NewName,                  "new-name",                  Text,       optional) \
  X(Tags,                     "tags",                      List<Text>, optional) \
  X(TargetName,               "target-name",               Text,       optional) \
  X(Token,                    "token",                     Text,       optional) \
  X(TokenPermissions,         "token-permissions",         List<Text>, optional) \
  X(TokenRepositories,        "token-repositories",        List<Text>, optional) \
  X(TokenTtl,                 "token-ttl",                 Text,       optional) \
  X(UidToken,                 "uid-token",                 Text,       optional)
QV_RECORD(GatewayUpdateProducerGithub)

}  // namespace quorvane
