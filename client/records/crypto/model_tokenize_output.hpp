#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a tokenization (single or batch): the token and its tweak.
#define QV_FIELDS_TokenizeOutput(X)   \
  X(Result, "result", Text, optional) \
  X(Tweak,  "tweak",  Text, optional)
QV_RECORD(TokenizeOutput)

}  // namespace quorvane
