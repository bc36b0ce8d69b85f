#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One client of a usage report.
#define QV_FIELDS_ClientUsageInfo(X)                      \
  X(AccessId,        "access_id",        Text,  optional) \
  X(AccessType,      "access_type",      Text,  optional) \
  X(AuthMethodName,  "auth_method_name", Text,  optional) \
  X(ClientUniqueId,  "client_unique_id", Text,  optional) \
  X(ExceededClients, "exceeded_clients", Int64, optional)
QV_RECORD(ClientUsageInfo)

}  // namespace quorvane
