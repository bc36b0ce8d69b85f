#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// An expiration event of an auth method: how long before the expiry it fires.
#define QV_FIELDS_AuthExpirationEvent(X) \
  X(SecondsBefore, "seconds_before", Int64, optional)
QV_RECORD(AuthExpirationEvent)

}  // namespace quorvane
