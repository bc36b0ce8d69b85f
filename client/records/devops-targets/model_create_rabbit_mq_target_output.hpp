#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to the older-form creation of a RabbitMQ target: its ID.
#define QV_FIELDS_CreateRabbitMQTargetOutput(X) \
  X(TargetId, "target_id", Int64, optional)
QV_RECORD(CreateRabbitMQTargetOutput)

}  // namespace quorvane
