#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway cloud-identity external-ID option of an AWS setting.
#define QV_FIELDS_AWSGatewayCloudIdentityExternalIdOpt(X)         \
  X(GeneratedExternalId, "generated_external_id", Text, optional) \
  X(IsEnabled,           "is_enabled",            Bool, optional) \
  X(RoleArn,             "role_arn",              Text, optional)
QV_RECORD(AWSGatewayCloudIdentityExternalIdOpt)

}  // namespace quorvane
