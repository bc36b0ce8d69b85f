#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that migrates the personal items of a 1Password account (its keys begin with
// a digit, so its members begin with Var); it may also be sent with no body.
#define QV_FIELDS_GatewayMigratePersonalItems(X)                         \
  X(Var1passwordEmail,     "1password-email",      Text,       optional) \
  X(Var1passwordPassword,  "1password-password",   Text,       optional) \
  X(Var1passwordSecretKey, "1password-secret-key", Text,       optional) \
  X(Var1passwordUrl,       "1password-url",        Text,       optional) \
  X(Var1passwordVaults,    "1password-vaults",     List<Text>, optional) \
  X(Json,                  "json",                 Bool,       optional) \
  X(ProtectionKey,         "protection-key",       Text,       optional) \
  X(TargetLocation,        "target-location",      Text,       optional) \
  X(Token,                 "token",                Text,       optional) \
  X(Type,                  "type",                 Text,       optional) \
  X(UidToken,              "uid-token",            Text,       optional)
QV_RECORD(GatewayMigratePersonalItems)

}  // namespace quorvane
