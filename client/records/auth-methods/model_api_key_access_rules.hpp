#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of an API-key auth method.
#define QV_FIELDS_APIKeyAccessRules(X)                         \
  X(Alg,              "alg",               Text,     optional) \
  X(Key,              "key",               Text,     optional) \
  X(ModificationDate, "modification_date", DateTime, optional)
QV_RECORD(APIKeyAccessRules)

}  // namespace quorvane
