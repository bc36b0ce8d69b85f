#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a secret of an external secrets manager; tags set to no map go as null.
#define QV_FIELDS_PirvUpdate(X)                       \
  X(BinaryValue, "binary-value", Bool,      optional) \
  X(Description, "description",  Text,      optional) \
  X(PirvName,    "pirv-name",    Text,      required) \
  X(Json,        "json",         Bool,      optional) \
  X(SecretId,    "secret-id",    Text,      required) \
  X(Tags,        "tags",         Map<Text>, nullable) \
  X(Token,       "token",        Text,      optional) \
  X(UidToken,    "uid-token",    Text,      optional) \
  X(Value,       "value",        Text,      required)
QV_RECORD(PirvUpdate)

}  // namespace quorvane
