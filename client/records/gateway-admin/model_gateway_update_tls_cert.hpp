#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that replaces the gateway's TLS certificate and key.
#define QV_FIELDS_GatewayUpdateTlsCert(X)  \
  X(CertData, "cert-data", Text, optional) \
  X(Json,     "json",      Bool, optional) \
  X(KeyData,  "key-data",  Text, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(GatewayUpdateTlsCert)

}  // namespace quorvane
