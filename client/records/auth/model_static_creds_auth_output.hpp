#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The static-credential login answer: the access token.
#define QV_FIELDS_StaticCredsAuthOutput(X) \
  X(Token, "token", Text, optional)
QV_RECORD(StaticCredsAuthOutput)

}  // namespace quorvane
