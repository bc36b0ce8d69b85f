#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that asks which sub-claims the caller carries.
#define QV_FIELDS_DescribeSubClaims(X)     \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DescribeSubClaims)

}  // namespace quorvane
