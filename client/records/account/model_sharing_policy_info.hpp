#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The account's item-sharing policy.
#define QV_FIELDS_SharingPolicyInfo(X)                              \
  X(DefaultShareLinkTtl, "default_share_link_ttl", Int64, optional) \
  X(Enable,              "enable",                 Bool,  optional)
QV_RECORD(SharingPolicyInfo)

}  // namespace quorvane
