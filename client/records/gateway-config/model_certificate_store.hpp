#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One CA certificate stored by the gateway.
#define QV_FIELDS_CertificateStore(X)                      \
  X(CertificatePem, "certificate_pem", Text,     optional) \
  X(CommonName,     "common_name",     Text,     optional) \
  X(ExpirationDate, "expiration_date", DateTime, optional) \
  X(Name,           "name",            Text,     optional)
QV_RECORD(CertificateStore)

}  // namespace quorvane
