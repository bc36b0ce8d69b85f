#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a Sectigo target as the service reports them.
#define QV_FIELDS_SectigoTargetDetails(X)                            \
  X(CertificateProfileId, "certificate_profile_id", Int64, optional) \
  X(CustomerUri,          "customer_uri",           Text,  optional) \
  X(ExternalRequester,    "external_requester",     Text,  optional) \
  X(OrgId,                "org_id",                 Int64, optional) \
  X(Password,             "password",               Text,  optional) \
  X(Timeout,              "timeout",                Int64, optional) \
  X(Username,             "username",               Text,  optional)
QV_RECORD(SectigoTargetDetails)

}  // namespace quorvane
