#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that associates a role with an auth method, optionally narrowed by sub-claims
// (one text per claim name; "case-sensitive" is text).
// "am-name" and "role-name" are always sent, as "" when never set.
#define QV_FIELDS_AssocRoleAuthMethod(X)                  \
  X(AmName,        "am-name",        Text,      required) \
  X(CaseSensitive, "case-sensitive", Text,      optional) \
  X(Json,          "json",           Bool,      optional) \
  X(RoleName,      "role-name",      Text,      required) \
  X(SubClaims,     "sub-claims",     Map<Text>, optional) \
  X(Token,         "token",          Text,      optional) \
  X(UidToken,      "uid-token",      Text,      optional)
QV_RECORD(AssocRoleAuthMethod)

}  // namespace quorvane
