#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a universal-identity token generation: the new token.
#define QV_FIELDS_UidGenerateTokenOutput(X) \
  X(Token, "token", Text, optional)
QV_RECORD(UidGenerateTokenOutput)

}  // namespace quorvane
