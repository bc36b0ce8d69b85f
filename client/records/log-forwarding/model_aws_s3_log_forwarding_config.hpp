#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to an AWS S3 bucket.
#define QV_FIELDS_AwsS3LogForwardingConfig(X)                                     \
  X(AwsAccessId,                "aws_access_id",                  Text, optional) \
  X(AwsAccessKey,               "aws_access_key",                 Text, optional) \
  X(AwsAuthType,                "aws_auth_type",                  Text, optional) \
  X(AwsRegion,                  "aws_region",                     Text, optional) \
  X(AwsRoleArn,                 "aws_role_arn",                   Text, optional) \
  X(AwsUseGatewayCloudIdentity, "aws_use_gateway_cloud_identity", Bool, optional) \
  X(BucketName,                 "bucket_name",                    Text, optional) \
  X(LogFolder,                  "log_folder",                     Text, optional)
QV_RECORD(AwsS3LogForwardingConfig)

}  // namespace quorvane
