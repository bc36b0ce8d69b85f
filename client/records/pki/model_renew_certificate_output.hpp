#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The renewed certificate with its parent certificate, key and identifiers.
#define QV_FIELDS_RenewCertificateOutput(X)           \
  X(Cert,          "cert",            Text, optional) \
  X(CertDisplayId, "cert_display_id", Text, optional) \
  X(ItemId,        "item_id",         Text, optional) \
  X(ParentCert,    "parent_cert",     Text, optional) \
  X(PrivateKey,    "private_key",     Text, optional) \
  X(ReadingToken,  "reading_token",   Text, optional)
QV_RECORD(RenewCertificateOutput)

}  // namespace quorvane
