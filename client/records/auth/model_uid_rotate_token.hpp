#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to rotate a universal-identity token.
#define QV_FIELDS_UidRotateToken(X)                              \
  X(Fork,               "fork",                  Bool, optional) \
  X(Json,               "json",                  Bool, optional) \
  X(SendManualAckToken, "send-manual-ack-token", Text, optional) \
  X(UidToken,           "uid-token",             Text, optional) \
  X(WithManualAck,      "with-manual-ack",       Bool, optional)
QV_RECORD(UidRotateToken)

}  // namespace quorvane
