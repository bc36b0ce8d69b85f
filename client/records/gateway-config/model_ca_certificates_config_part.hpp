#pragma once
#include "client/record.hpp"
#include "client/records/gateway-config/model_certificate_store.hpp"

namespace quorvane {

// The CA certificates part of the gateway's configuration.
#define QV_FIELDS_CaCertificatesConfigPart(X)                                \
  X(CertificateStore, "certificate_store", List<CertificateStore>, optional)
QV_RECORD(CaCertificatesConfigPart)

}  // namespace quorvane
