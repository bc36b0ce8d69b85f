#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_aws_gateway_cloud_identity_external_id_opt.hpp"

namespace quorvane {

// The settings of an AWS target as the service reports them.
#define QV_FIELDS_AWSTargetDetails(X)                                                                                  \
  X(AwsAccessKeyId,               "aws_access_key_id",                 Text,                                 optional) \
  X(AwsRegion,                    "aws_region",                        Text,                                 optional) \
  X(AwsSecretAccessKey,           "aws_secret_access_key",             Text,                                 optional) \
  X(AwsSessionToken,              "aws_session_token",                 Text,                                 optional) \
  X(GwCloudIdentityExternalIdOpt, "gw_cloud_identity_external_id_opt", AWSGatewayCloudIdentityExternalIdOpt, optional) \
  X(UseGwCloudIdentity,           "use_gw_cloud_identity",             Bool,                                 optional)
QV_RECORD(AWSTargetDetails)

}  // namespace quorvane
