#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// New content for a secret behind a universal secrets connector; tags set to no map go as null.
#define QV_FIELDS_WexlUpdate(X)                       \
  X(BinaryValue, "binary-value", Bool,      optional) \
  X(Description, "description",  Text,      optional) \
  X(Json,        "json",         Bool,      optional) \
  X(Namespace,   "namespace",    Text,      optional) \
  X(PfxPassword, "pfx-password", Text,      optional) \
  X(SecretId,    "secret-id",    Text,      required) \
  X(Tags,        "tags",         Map<Text>, nullable) \
  X(Token,       "token",        Text,      optional) \
  X(UidToken,    "uid-token",    Text,      optional) \
  X(WexlName,    "wexl-name",    Text,      required) \
  X(Value,       "value",        Text,      required)
QV_RECORD(WexlUpdate, "secret-id", "wexl-name", "value")

}  // namespace quorvane
