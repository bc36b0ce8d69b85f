#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of the gateway's logs at an AWS S3 bucket (enable is a text).
#define QV_FIELDS_GatewayUpdateLogForwardingAwsS3(X) \
  X(AccessId,     "access-id",     Text, optional)   \
  X(AccessKey,    "access-key",    Text, optional)   \
  X(AuthType,     "auth-type",     Text, optional)   \
  X(BucketName,   "bucket-name",   Text, optional)   \
  X(Enable,       "enable",        Text, optional)   \
  X(Json,         "json",          Bool, optional)   \
  X(LogFolder,    "log-folder",    Text, optional)   \
  X(OutputFormat, "output-format", Text, optional)   \
  X(PullInterval, "pull-interval", Text, optional)   \
  X(Region,       "region",        Text, optional)   \
  X(RoleArn,      "role-arn",      Text, optional)   \
  X(Token,        "token",         Text, optional)   \
  X(UidToken,     "uid-token",     Text, optional)
QV_RECORD(GatewayUpdateLogForwardingAwsS3)

}  // namespace quorvane
