#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that sets the certificate of a classic key.
#define QV_FIELDS_UpdateClassicKeyCertificate(X)             \
  X(CertFileData,      "cert-file-data",     Text, optional) \
  X(CertificateFormat, "certificate-format", Text, optional) \
  X(Json,              "json",               Bool, optional) \
  X(Name,              "name",               Text, required) \
  X(Token,             "token",              Text, optional) \
  X(UidToken,          "uid-token",          Text, optional)
QV_RECORD(UpdateClassicKeyCertificate)

}  // namespace quorvane
