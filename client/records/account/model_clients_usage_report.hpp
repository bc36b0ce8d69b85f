#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/account/model_client_usage_info.hpp"

namespace quorvane {

// The client usage of one product; its time is a date-time.
#define QV_FIELDS_ClientsUsageReport(X)                             \
  X(AccountId,    "account_id",    Text,                  optional) \
  X(Clients,      "clients",       List<ClientUsageInfo>, optional) \
  X(Product,      "product",       Text,                  optional) \
  X(Time,         "time",          DateTime,              optional) \
  X(TotalClients, "total_clients", Int64,                 optional)
QV_RECORD(ClientsUsageReport)

}  // namespace quorvane
