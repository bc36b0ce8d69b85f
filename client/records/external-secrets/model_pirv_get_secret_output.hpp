#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A secret of an external secrets manager with its content; metadata null counts as absent.
#define QV_FIELDS_PirvGetSecretOutput(X)         \
  X(BinaryValue, "binary_value", Bool, optional) \
  X(Id,          "id",           Text, optional) \
  X(Metadata,    "metadata",     Any,  nullable) \
  X(Name,        "name",         Text, optional) \
  X(Value,       "value",        Text, optional)
QV_RECORD(PirvGetSecretOutput)

}  // namespace quorvane
