#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The service level, tier and user type of the account's secure remote access.
#define QV_FIELDS_SraInfo(X)               \
  X(Sla,      "sla",       Text, optional) \
  X(Tier,     "tier",      Text, optional) \
  X(UserType, "user_type", Text, optional)
QV_RECORD(SraInfo)

}  // namespace quorvane
