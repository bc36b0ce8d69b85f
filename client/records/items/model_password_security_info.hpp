#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_password_breach_info.hpp"
#include "quorvane/records/items/model_password_score_info.hpp"

namespace quorvane {

// The breach and score reports on one password.
#define QV_FIELDS_PasswordSecurityInfo(X)                    \
  X(BreachInfo, "breach_info", PasswordBreachInfo, optional) \
  X(ScoreInfo,  "score_info",  PasswordScoreInfo,  optional)
QV_RECORD(PasswordSecurityInfo)

}  // namespace quorvane
