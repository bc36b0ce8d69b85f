#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a HashiCorp Vault migration source.
#define QV_FIELDS_HashiPayload(X)                         \
  X(ImportAsJson, "import_as_json", Bool,       optional) \
  X(Namespaces,   "namespaces",     List<Text>, optional) \
  X(Token,        "token",          Text,       optional) \
  X(Url,          "url",            Text,       optional)
QV_RECORD(HashiPayload)

}  // namespace quorvane
