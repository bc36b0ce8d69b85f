#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that reads the account's analytics.
#define QV_FIELDS_GetAnalyticsData(X)      \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GetAnalyticsData)

}  // namespace quorvane
