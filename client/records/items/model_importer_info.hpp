#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// Where an imported item came from.
#define QV_FIELDS_ImporterInfo(X)                        \
  X(ExternalItemId, "external_item_id", Text,  optional) \
  X(Version,        "version",          Int64, optional)
QV_RECORD(ImporterInfo)

}  // namespace quorvane
