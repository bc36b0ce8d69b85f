#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of an AWS IAM auth method (every bound key but the endpoint and the
// unique identifier is a list).
#define QV_FIELDS_AWSIAMAccessRules(X)                           \
  X(AccountId,        "account_id",        List<Text>, optional) \
  X(Arn,              "arn",               List<Text>, optional) \
  X(ResourceId,       "resource_id",       List<Text>, optional) \
  X(RoleId,           "role_id",           List<Text>, optional) \
  X(RoleName,         "role_name",         List<Text>, optional) \
  X(StsEndpoint,      "sts_endpoint",      Text,       optional) \
  X(UniqueIdentifier, "unique_identifier", Text,       optional) \
  X(UserId,           "user_id",           List<Text>, optional) \
  X(UserName,         "user_name",         List<Text>, optional)
QV_RECORD(AWSIAMAccessRules)

}  // namespace quorvane
