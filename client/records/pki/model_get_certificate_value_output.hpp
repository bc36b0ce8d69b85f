#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The certificate and private key of a certificate item, PEM-encoded.
#define QV_FIELDS_GetCertificateValueOutput(X)         \
  X(CertificatePem, "certificate_pem", Text, optional) \
  X(PrivateKeyPem,  "private_key_pem", Text, optional)
QV_RECORD(GetCertificateValueOutput)

}  // namespace quorvane
