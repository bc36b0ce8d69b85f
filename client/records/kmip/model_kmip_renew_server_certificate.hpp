#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that renews the KMIP environment's certificate.
#define QV_FIELDS_KmipRenewServerCertificate(X) \
  X(Json,     "json",      Bool, optional)      \
  X(Token,    "token",     Text, optional)      \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(KmipRenewServerCertificate)

}  // namespace quorvane
