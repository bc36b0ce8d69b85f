#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a KMIP client (activate-keys-on-creation is a text).
#define QV_FIELDS_KmipCreateClient(X)                                     \
  X(ActivateKeysOnCreation, "activate-keys-on-creation", Text,  optional) \
  X(CertificateTtl,         "certificate-ttl",           Int64, optional) \
  X(Json,                   "json",                      Bool,  optional) \
  X(Name,                   "name",                      Text,  required) \
  X(Token,                  "token",                     Text,  optional) \
  X(UidToken,               "uid-token",                 Text,  optional)
QV_RECORD(KmipCreateClient)

}  // namespace quorvane
