#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One attribute of a distinguished name: object identifier and value.
#define QV_FIELDS_AttributeTypeAndValue(X) \
  X(Type,  "Type",  List<Int64>, optional) \
  X(Value, "Value", Text,        optional)
QV_RECORD(AttributeTypeAndValue)

}  // namespace quorvane
