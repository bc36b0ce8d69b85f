#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads one role association.
// "assoc-id" is always sent, as "" when never set.
#define QV_FIELDS_DescribeAssoc(X)         \
  X(AssocId,  "assoc-id",  Text, required) \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DescribeAssoc)

}  // namespace quorvane
