#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a child-token creation: the new token.
#define QV_FIELDS_UidCreateChildTokenOutput(X) \
  X(Token, "token", Text, optional)
QV_RECORD(UidCreateChildTokenOutput)

}  // namespace quorvane
