#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The addresses allowed to reach the account (one text), with its lock.
#define QV_FIELDS_AllowedIpSettings(X)               \
  X(CidrWhitelist, "cidr_whitelist", Text, optional) \
  X(Lock,          "lock",           Bool, optional)
QV_RECORD(AllowedIpSettings)

}  // namespace quorvane
