#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to unwrap a shared token.
#define QV_FIELDS_UnwrapToken(X)                 \
  X(Json,        "json",         Bool, optional) \
  X(SharedToken, "shared-token", Text, required)
QV_RECORD(UnwrapToken)

}  // namespace quorvane
