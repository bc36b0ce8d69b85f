#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The issued certificate (PEM), the issuer's chain (Base64 of DER) and the certificate's identifiers.
#define QV_FIELDS_GetPKICertificateOutput(X)           \
  X(CertDisplayId, "cert_display_id", Text,  optional) \
  X(CertItemId,    "cert_item_id",    Int64, optional) \
  X(Data,          "data",            Text,  optional) \
  X(ParentCert,    "parent_cert",     Text,  optional) \
  X(Path,          "path",            Text,  optional) \
  X(ReadingToken,  "reading_token",   Text,  optional)
QV_RECORD(GetPKICertificateOutput)

}  // namespace quorvane
