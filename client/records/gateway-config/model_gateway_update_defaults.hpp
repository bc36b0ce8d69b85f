#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the gateway's default settings.
#define QV_FIELDS_GatewayUpdateDefaults(X)                          \
  X(CertAccessId,        "cert-access-id",         Text,  optional) \
  X(EventOnStatusChange, "event-on-status-change", Text,  optional) \
  X(DowkRouteVersion,    "dowk-route-version",     Int64, optional) \
  X(Json,                "json",                   Bool,  optional) \
  X(Key,                 "key",                    Text,  optional) \
  X(OidcAccessId,        "oidc-access-id",         Text,  optional) \
  X(SamlAccessId,        "saml-access-id",         Text,  optional) \
  X(Token,               "token",                  Text,  optional) \
  X(UidToken,            "uid-token",              Text,  optional)
QV_RECORD(GatewayUpdateDefaults)

}  // namespace quorvane
