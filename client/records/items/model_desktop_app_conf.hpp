/*
 * Declares the desktop settings that GatewayDetailsForItemReplyObj embeds as desktop_app.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The desktop-application settings of a gateway cluster.
#define QV_FIELDS_DesktopAppConf(X)                                     \
  X(DefaultCertIssuerId,   "default_cert_issuer_id",   Int64, optional) \
  X(DefaultCertIssuerName, "default_cert_issuer_name", Text,  optional) \
  X(SecureWebAccessUrl,    "secure_web_access_url",    Text,  optional) \
  X(SecureWebProxyUrl,     "secure_web_proxy_url",     Text,  optional)
// The default issuer is given by both id and name, each optional, so either may be present alone.
QV_RECORD(DesktopAppConf)

}  // namespace quorvane
