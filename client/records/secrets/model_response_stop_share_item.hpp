#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/secrets/model_email_error.hpp"

namespace quorvane {

// The errors of sharing one item.
#define QV_FIELDS_ResponseStopShareItem(X)             \
  X(Errors,   "errors",    List<EmailError>, optional) \
  X(ItemName, "item_name", Text,             optional)
QV_RECORD(ResponseStopShareItem)

}  // namespace quorvane
