#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The HMAC the service computed.
#define QV_FIELDS_HmacOutput(X)       \
  X(Result, "result", Text, optional)
QV_RECORD(HmacOutput)

}  // namespace quorvane
