#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A derived key and its salt; the service capitalises both keys.
#define QV_FIELDS_DeriveKeyOutput(X) \
  X(Key,  "Key",  Text, optional)    \
  X(Salt, "Salt", Text, optional)
QV_RECORD(DeriveKeyOutput)

}  // namespace quorvane
