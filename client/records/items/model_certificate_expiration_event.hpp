#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One certificate expiration event, seconds before expiry.
#define QV_FIELDS_CertificateExpirationEvent(X)       \
  X(SecondsBefore, "seconds_before", Int64, optional)
QV_RECORD(CertificateExpirationEvent)

}  // namespace quorvane
