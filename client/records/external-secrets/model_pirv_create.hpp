#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a secret in an external secrets manager; tags set to no map go as null.
#define QV_FIELDS_PirvCreate(X)                       \
  X(BinaryValue, "binary-value", Bool,      optional) \
  X(Description, "description",  Text,      optional) \
  X(PirvName,    "pirv-name",    Text,      required) \
  X(Json,        "json",         Bool,      optional) \
  X(SecretName,  "secret-name",  Text,      required) \
  X(Tags,        "tags",         Map<Text>, nullable) \
  X(Token,       "token",        Text,      optional) \
  X(UidToken,    "uid-token",    Text,      optional) \
  X(Value,       "value",        Text,      required)
QV_RECORD(PirvCreate)

}  // namespace quorvane
