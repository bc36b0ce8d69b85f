#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a Snowflake dynamic secret.
#define QV_FIELDS_DynamicSecretUpdateSnowflake(X)                             \
  X(Account,                "account",                  Text,       optional) \
  X(AccountPassword,        "account-password",         Text,       optional) \
  X(AccountUsername,        "account-username",         Text,       optional) \
  X(AuthMode,               "auth-mode",                Text,       optional) \
  X(CustomUsernameTemplate, "custom-username-template", Text,       optional) \
  X(DbName,                 "db-name",                  Text,       optional) \
  X(DeleteProtection,       "delete_protection",        Text,       optional) \
  X(Description,            "description",              Text,       optional) \
  X(Json,                   "json",                     Bool,       optional) \
  X(KeyAlgo,                "key-algo",                 Text,       optional) \
  X(Name,                   "name",                     Text,       required) \
  X(NewName,                "new-name",                 Text,       optional) \
  X(PasswordLength,         "password-length",          Text,       optional) \
  X(PrivateKey,             "private-key",              Text,       optional) \
  X(PrivateKeyPassphrase,   "private-key-passphrase",   Text,       optional) \
  X(Role,                   "role",                     Text,       optional) \
  X(Tags,                   "tags",                     List<Text>, optional) \
  X(TargetName,             "target-name",              Text,       optional) \
  X(Token,                  "token",                    Text,       optional) \
  X(UidToken,               "uid-token",                Text,       optional) \
  X(UserTtl,                "user-ttl",                 Text,       optional) \
  X(Warehouse,              "warehouse",                Text,       optional)
QV_RECORD(DynamicSecretUpdateSnowflake)

}  // namespace quorvane
