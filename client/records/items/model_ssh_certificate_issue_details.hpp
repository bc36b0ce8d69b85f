#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an SSH certificate issuer.
#define QV_FIELDS_SSHCertificateIssueDetails(X)                                                        \
  X(AllowedDomains,                    "allowed_domains",                        List<Text>, optional) \
  X(AllowedUserKeyLengths,             "allowed_user_key_lengths",               Map<Int64>, optional) \
  X(AllowedUsers,                      "allowed_users",                          List<Text>, optional) \
  X(CertType,                          "cert_type",                              Int32,      optional) \
  X(CriticalOptions,                   "critical_options",                       Map<Text>,  optional) \
  X(Extensions,                        "extensions",                             Map<Text>,  optional) \
  X(ExternallyProvidedUserSubClaimKey, "externally_provided_user_sub_claim_key", Text,       optional) \
  X(IsExternallyProvidedUser,          "is_externally_provided_user",            Bool,       optional) \
  X(Principals,                        "principals",                             List<Text>, optional) \
  X(StaticKeyId,                       "static_key_id",                          Text,       optional)
QV_RECORD(SSHCertificateIssueDetails)

}  // namespace quorvane
