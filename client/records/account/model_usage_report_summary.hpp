#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A usage summary of one product; its time is a plain integer.
#define QV_FIELDS_UsageReportSummary(X)                                             \
  X(ClientsByAuthMethodTypes, "clients_by_auth_method_types", Map<Int64>, optional) \
  X(Product,                  "product",                      Text,       optional) \
  X(SecretsByTypes,           "secrets_by_types",             Map<Int64>, optional) \
  X(Time,                     "time",                         Int64,      optional) \
  X(TotalClients,             "total_clients",                Int64,      optional) \
  X(TotalSecrets,             "total_secrets",                Int64,      optional)
QV_RECORD(UsageReportSummary)

}  // namespace quorvane
