#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that sets up the gateway's KMIP environment.
#define QV_FIELDS_KmipServerSetup(X)                    \
  X(CertificateTtl, "certificate-ttl", Int64, optional) \
  X(Hostname,       "hostname",        Text,  required) \
  X(Json,           "json",            Bool,  optional) \
  X(Root,           "root",            Text,  required) \
  X(Token,          "token",           Text,  optional) \
  X(UidToken,       "uid-token",       Text,  optional)
QV_RECORD(KmipServerSetup)

}  // namespace quorvane
