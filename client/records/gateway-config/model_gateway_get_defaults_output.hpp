#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's default settings as they are read (the protection key's ID a text).
#define QV_FIELDS_GatewayGetDefaultsOutput(X)                             \
  X(CertificateAccessId,    "certificate_access_id",     Text,  optional) \
  X(DefaultProtectionKeyId, "default_protection_key_id", Text,  optional) \
  X(DowkRouteVersion,       "dowk_route_version",        Int64, optional) \
  X(NotifyOnStatusChange,   "notify_on_status_change",   Bool,  optional) \
  X(OidcAccessId,           "oidc_access_id",            Text,  optional) \
  X(SamlAccessId,           "saml_access_id",            Text,  optional)
QV_RECORD(GatewayGetDefaultsOutput)

}  // namespace quorvane
