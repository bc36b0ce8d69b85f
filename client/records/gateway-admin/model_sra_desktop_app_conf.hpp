#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The desktop application's remote-access settings.
#define QV_FIELDS_SraDesktopAppConf(X)                              \
  X(DefaultCertIssuerId, "default_cert_issuer_id", Int64, optional) \
  X(SecureWebAccessUrl,  "secure_web_access_url",  Text,  optional) \
  X(SecureWebProxyUrl,   "secure_web_proxy_url",   Text,  optional)
QV_RECORD(SraDesktopAppConf)

}  // namespace quorvane
