#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The names of the generated root and intermediate certificates, issuers and keys.
#define QV_FIELDS_GenerateCAOutput(X)                                             \
  X(IntermediateCertificateName, "intermediate_certificate_name", Text, optional) \
  X(IntermediateIssuerName,      "intermediate_issuer_name",      Text, optional) \
  X(IntermediateKeyName,         "intermediate_key_name",         Text, optional) \
  X(RootCertificateName,         "root_certificate_name",         Text, optional) \
  X(RootIssuerName,              "root_issuer_name",              Text, optional) \
  X(RootKeyName,                 "root_key_name",                 Text, optional)
QV_RECORD(GenerateCAOutput)

}  // namespace quorvane
