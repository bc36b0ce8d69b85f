#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that writes a new value into an existing static secret.
#define QV_FIELDS_UpdateSecretVal(X)                            \
  X(Accessibility,   "accessibility",     Text,       optional) \
  X(CustomField,     "custom-field",      Map<Text>,  optional) \
  X(Format,          "format",            Text,       optional) \
  X(InjectUrl,       "inject-url",        List<Text>, optional) \
  X(Json,            "json",              Bool,       optional) \
  X(KeepPrevVersion, "keep-prev-version", Text,       optional) \
  X(Key,             "key",               Text,       optional) \
  X(LastVersion,     "last-version",      Int32,      optional) \
  X(Multiline,       "multiline",         Bool,       optional) \
  X(Name,            "name",              Text,       required) \
  X(NewVersion,      "new-version",       Bool,       optional) \
  X(Password,        "password",          Text,       optional) \
  X(Token,           "token",             Text,       optional) \
  X(UidToken,        "uid-token",         Text,       optional) \
  X(Username,        "username",          Text,       optional) \
  X(Value,           "value",             Text,       required)
QV_RECORD(UpdateSecretVal)

}  // namespace quorvane
