#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The profile and token of a configured client.
#define QV_FIELDS_ConfigureOutput(X)    \
  X(Profile, "profile", Text, optional) \
  X(Token,   "token",   Text, optional)
QV_RECORD(ConfigureOutput)

}  // namespace quorvane
