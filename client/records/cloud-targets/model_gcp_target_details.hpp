#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a GCP target as the service reports them.
#define QV_FIELDS_GcpTargetDetails(X)                                             \
  X(GcpServiceAccountEmail,     "gcp_service_account_email",      Text, optional) \
  X(GcpServiceAccountKey,       "gcp_service_account_key",        Text, optional) \
  X(GcpServiceAccountKeyBase64, "gcp_service_account_key_base64", Text, optional) \
  X(GcpServiceAccountKeyId,     "gcp_service_account_key_id",     Text, optional) \
  X(GraceRotatedSecretKey,      "grace_rotated_secret_key",       Text, optional) \
  X(UseGwCloudIdentity,         "use_gw_cloud_identity",          Bool, optional)
QV_RECORD(GcpTargetDetails)

}  // namespace quorvane
