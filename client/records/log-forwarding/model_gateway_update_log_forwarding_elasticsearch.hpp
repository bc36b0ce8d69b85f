#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of the gateway's logs at Elasticsearch (enable is a text).
#define QV_FIELDS_GatewayUpdateLogForwardingElasticsearch(X) \
  X(ApiKey,         "api-key",         Text, optional)       \
  X(AuthType,       "auth-type",       Text, optional)       \
  X(CloudId,        "cloud-id",        Text, optional)       \
  X(Enable,         "enable",          Text, optional)       \
  X(EnableTls,      "enable-tls",      Bool, optional)       \
  X(Index,          "index",           Text, optional)       \
  X(Json,           "json",            Bool, optional)       \
  X(Nodes,          "nodes",           Text, optional)       \
  X(OutputFormat,   "output-format",   Text, optional)       \
  X(Password,       "password",        Text, optional)       \
  X(PullInterval,   "pull-interval",   Text, optional)       \
  X(ServerType,     "server-type",     Text, optional)       \
  X(TlsCertificate, "tls-certificate", Text, optional)       \
  X(Token,          "token",           Text, optional)       \
  X(UidToken,       "uid-token",       Text, optional)       \
  X(UserName,       "user-name",       Text, optional)
QV_RECORD(GatewayUpdateLogForwardingElasticsearch)

}  // namespace quorvane
