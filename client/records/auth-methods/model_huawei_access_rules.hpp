#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of a Huawei auth method (every key but the endpoint is a list).
#define QV_FIELDS_HuaweiAccessRules(X)                   \
  X(AuthEndpoint, "auth_endpoint", Text,       optional) \
  X(DomainId,     "domain_id",     List<Text>, optional) \
  X(DomainName,   "domain_name",   List<Text>, optional) \
  X(TenantId,     "tenant_id",     List<Text>, optional) \
  X(TenantName,   "tenant_name",   List<Text>, optional) \
  X(UserId,       "user_id",       List<Text>, optional) \
  X(UserName,     "user_name",     List<Text>, optional)
QV_RECORD(HuaweiAccessRules)

}  // namespace quorvane
