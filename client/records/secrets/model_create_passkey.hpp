#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a passkey.
#define QV_FIELDS_CreatePasskey(X)                                  \
  X(Accessibility,     "accessibility",       Text,       optional) \
  X(Alg,               "alg",                 Text,       required) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(Json,              "json",                Bool,       optional) \
  X(Name,              "name",                Text,       required) \
  X(OriginUrl,         "origin-url",          List<Text>, optional) \
  X(ProtectionKeyName, "protection-key-name", Text,       optional) \
  X(Tags,              "tags",                List<Text>, optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional) \
  X(Username,          "username",            Text,       optional)
QV_RECORD(CreatePasskey)

}  // namespace quorvane
