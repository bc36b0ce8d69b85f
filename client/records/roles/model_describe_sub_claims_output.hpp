#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The caller's sub-claims, each claim with its list of values.
#define QV_FIELDS_DescribeSubClaimsOutput(X) \
  X(SubClaims, "sub_claims", Map<List<Text>>, optional)
QV_RECORD(DescribeSubClaimsOutput)

}  // namespace quorvane
