#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The status of a classic key on one target.
#define QV_FIELDS_ClassicKeyStatusInfo(X)          \
  X(ErrorDate,  "error_date",  DateTime, optional) \
  X(LastError,  "last_error",  Text,     optional) \
  X(LastStatus, "last_status", Text,     optional) \
  X(Version,    "version",     Int64,    optional)
QV_RECORD(ClassicKeyStatusInfo)

}  // namespace quorvane
