#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a tokenizer creation.
#define QV_FIELDS_CreateTokenizerOutput(X) \
  X(Name, "name", Text, optional)
QV_RECORD(CreateTokenizerOutput)

}  // namespace quorvane
