#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-config/model_certificate_store.hpp"

namespace quorvane {

// The CA certificates part of the gateway's configuration.
#define QV_FIELDS_CaCertificatesConfigPart(X)                                \
  X(CertificateStore, "certificate_store", List<CertificateStore>, optional)
QV_RECORD(CaCertificatesConfigPart)

}  // namespace quorvane
