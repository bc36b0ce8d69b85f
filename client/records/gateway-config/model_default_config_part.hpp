#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's default settings (carried under "saml" in the whole configuration).
#define QV_FIELDS_DefaultConfigPart(X)                                    \
  X(CertificateAccessId,    "certificate_access_id",     Text,  optional) \
  X(DefaultProtectionKeyId, "default_protection_key_id", Int64, optional) \
  X(DefaultSecretLocation,  "default_secret_location",   Text,  optional) \
  X(OidcAccessId,           "oidc_access_id",            Text,  optional) \
  X(SamlAccessId,           "saml_access_id",            Text,  optional)
QV_RECORD(DefaultConfigPart)

}  // namespace quorvane
