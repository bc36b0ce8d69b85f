#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes an OIDC application.
// "name" is always sent, as "" when never set.
#define QV_FIELDS_UpdateOidcApp(X)                                 \
  X(Audience,             "audience",              Text, optional) \
  X(Json,                 "json",                  Bool, optional) \
  X(Key,                  "key",                   Text, optional) \
  X(Name,                 "name",                  Text, required) \
  X(PermissionAssignment, "permission-assignment", Text, optional) \
  X(Public,               "public",                Bool, optional) \
  X(RedirectUris,         "redirect-uris",         Text, optional) \
  X(Scopes,               "scopes",                Text, optional) \
  X(Token,                "token",                 Text, optional) \
  X(UidToken,             "uid-token",             Text, optional)
QV_RECORD(UpdateOidcApp)

}  // namespace quorvane
