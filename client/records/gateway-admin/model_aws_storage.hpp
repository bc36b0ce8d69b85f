/*
 * Declares the AwsStorage record, a flat set of optional texts.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// An AWS S3 storage of RDP recordings.
#define QV_FIELDS_AwsStorage(X)                           \
  X(AccessKeyId,     "access_key_id",     Text, optional) \
  X(AccessKeySecret, "access_key_secret", Text, optional) \
  X(AuthType,        "auth_type",         Text, optional) \
  X(Bucket,          "bucket",            Text, optional) \
  X(Prefix,          "prefix",            Text, optional) \
  X(Region,          "region",            Text, optional)
// The RDP recordings request spells these keys differently: bucket here is aws-storage-bucket-name
// there, and auth_type has no row there.
QV_RECORD(AwsStorage)

}  // namespace quorvane
