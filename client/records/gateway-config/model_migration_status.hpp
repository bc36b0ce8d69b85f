#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The last status, message and report of the gateway's migrations, per key.
#define QV_FIELDS_MigrationStatus(X)                    \
  X(LastMessages, "last_messages", Map<Text>, optional) \
  X(LastReports,  "last_reports",  Map<Text>, optional) \
  X(LastStatuses, "last_statuses", Map<Text>, optional)
QV_RECORD(MigrationStatus)

}  // namespace quorvane
