#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A text that may be null: the text and its validity flag.
#define QV_FIELDS_NullString(X)       \
  X(String, "String", Text, optional) \
  X(Valid,  "Valid",  Bool, optional)
QV_RECORD(NullString)

}  // namespace quorvane
