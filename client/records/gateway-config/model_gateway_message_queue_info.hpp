#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The message queue part of the gateway's configuration.
#define QV_FIELDS_GatewayMessageQueueInfo(X)                       \
  X(BroadcastQueueNameA, "broadcast_queue_name_a", Text, optional) \
  X(MqType,              "mq_type",                Text, optional) \
  X(QueueName,           "queue_name",             Text, optional) \
  X(QueueUrl,            "queue_url",              Text, optional)
QV_RECORD(GatewayMessageQueueInfo)

}  // namespace quorvane
