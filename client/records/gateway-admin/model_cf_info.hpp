#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One customer fragment of a gateway cluster (its id is a text).
#define QV_FIELDS_CfInfo(X)                     \
  X(CfName,      "cf_name",     Text, optional) \
  X(Description, "description", Text, optional) \
  X(Hash,        "hash",        Text, optional) \
  X(Id,          "id",          Text, optional)
QV_RECORD(CfInfo)

}  // namespace quorvane
