#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form update of a RabbitMQ target: its ID.
#define QV_FIELDS_UpdateRabbitMQTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(UpdateRabbitMQTargetOutput)

}  // namespace quorvane
