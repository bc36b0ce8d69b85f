#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The strength score of one password.
#define QV_FIELDS_PasswordScoreInfo(X)                \
  X(Score,       "score",       Int64,      optional) \
  X(Status,      "status",      Text,       optional) \
  X(Suggestions, "suggestions", List<Text>, optional)
QV_RECORD(PasswordScoreInfo)

}  // namespace quorvane
