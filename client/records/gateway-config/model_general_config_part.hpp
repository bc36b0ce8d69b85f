#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The general part of the gateway's configuration: its name, URLs, port (a text), TLS
// switches, certificate and key.
#define QV_FIELDS_GeneralConfigPart(X)                                \
  X(QuorvaneUrl,          "quorvane_url",            Text,  optional) \
  X(ApiTokenTtl,          "api_token_ttl",           Text,  optional) \
  X(DisplayName,          "display_name",            Text,  optional) \
  X(EnableSniProxy,       "enable_sni_proxy",        Bool,  optional) \
  X(EnableTls,            "enable_tls",              Bool,  optional) \
  X(EnableTlsConfigure,   "enable_tls_configure",    Bool,  optional) \
  X(EnableTlsCurl,        "enable_tls_curl",         Bool,  optional) \
  X(EnableTlsDowk,        "enable_tls_dowk",         Bool,  optional) \
  X(GwClusterUrl,         "gw_cluster_url",          Text,  optional) \
  X(DowkRouteVersion,     "dowk_route_version",      Int64, optional) \
  X(NotifyOnStatusChange, "notify_on_status_change", Bool,  optional) \
  X(TcpPort,              "tcp_port",                Text,  optional) \
  X(TlsCert,              "tls_cert",                Text,  optional) \
  X(TlsKey,               "tls_key",                 Text,  optional)
QV_RECORD(GeneralConfigPart)

}  // namespace quorvane
