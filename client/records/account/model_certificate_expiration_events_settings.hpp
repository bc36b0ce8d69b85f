#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_certificate_expiration_event.hpp"

namespace quorvane {

// The account's certificate expiration events.
#define QV_FIELDS_CertificateExpirationEventsSettings(X)                             \
  X(Enable,          "enable",           Bool,                             optional) \
  X(ExpirationsList, "expirations_list", List<CertificateExpirationEvent>, optional)
QV_RECORD(CertificateExpirationEventsSettings)

}  // namespace quorvane
