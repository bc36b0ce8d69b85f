#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a universal-identity token rotation: the new token.
#define QV_FIELDS_UidRotateTokenOutput(X) \
  X(Token, "token", Text, optional)
QV_RECORD(UidRotateTokenOutput)

}  // namespace quorvane
