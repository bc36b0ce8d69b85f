#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to rotate a key now, optionally with new key data and certificate.
#define QV_FIELDS_RotateKey(X)                           \
  X(Json,           "json",              Bool, optional) \
  X(Name,           "name",              Text, required) \
  X(NewCertPemData, "new-cert-pem-data", Text, optional) \
  X(NewKeyData,     "new-key-data",      Text, optional) \
  X(Token,          "token",             Text, optional) \
  X(UidToken,       "uid-token",         Text, optional)
QV_RECORD(RotateKey)

}  // namespace quorvane
