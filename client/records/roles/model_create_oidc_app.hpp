#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an OIDC application ("delete_protection" is text here).
// "name" is always sent, as "" when never set.
#define QV_FIELDS_CreateOidcApp(X)                                       \
  X(Accessibility,        "accessibility",         Text,       optional) \
  X(Audience,             "audience",              Text,       optional) \
  X(DeleteProtection,     "delete_protection",     Text,       optional) \
  X(Description,          "description",           Text,       optional) \
  X(Json,                 "json",                  Bool,       optional) \
  X(Key,                  "key",                   Text,       optional) \
  X(Metadata,             "metadata",              Text,       optional) \
  X(Name,                 "name",                  Text,       required) \
  X(PermissionAssignment, "permission-assignment", Text,       optional) \
  X(Public,               "public",                Bool,       optional) \
  X(RedirectUris,         "redirect-uris",         Text,       optional) \
  X(Scopes,               "scopes",                Text,       optional) \
  X(Tags,                 "tags",                  List<Text>, optional) \
  X(Token,                "token",                 Text,       optional) \
  X(UidToken,             "uid-token",             Text,       optional)
QV_RECORD(CreateOidcApp)

}  // namespace quorvane
