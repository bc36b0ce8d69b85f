#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A secret behind a universal secrets connector with its content; metadata null counts as absent.
#define QV_FIELDS_WexlGetSecretOutput(X)         \
  X(BinaryValue, "binary_value", Bool, optional) \
  X(Id,          "id",           Text, optional) \
  X(Metadata,    "metadata",     Any,  nullable) \
  X(Name,        "name",         Text, optional) \
  X(Value,       "value",        Text, optional)
QV_RECORD(WexlGetSecretOutput)

}  // namespace quorvane
