#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A new secret behind a universal secrets connector; tags set to no map go as null.
#define QV_FIELDS_WexlCreate(X)                       \
  X(BinaryValue, "binary-value", Bool,      optional) \
  X(Description, "description",  Text,      optional) \
  X(Json,        "json",         Bool,      optional) \
  X(Namespace,   "namespace",    Text,      optional) \
  X(ObjectType,  "object-type",  Text,      optional) \
  X(PfxPassword, "pfx-password", Text,      optional) \
  X(SecretName,  "secret-name",  Text,      required) \
  X(Tags,        "tags",         Map<Text>, nullable) \
  X(Token,       "token",        Text,      optional) \
  X(UidToken,    "uid-token",    Text,      optional) \
  X(WexlName,    "wexl-name",    Text,      required) \
  X(Value,       "value",        Text,      required)
QV_RECORD(WexlCreate, "secret-name", "wexl-name", "value")

}  // namespace quorvane
