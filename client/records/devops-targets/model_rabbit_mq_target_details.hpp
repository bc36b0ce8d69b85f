#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a RabbitMQ target as the service reports them.
#define QV_FIELDS_RabbitMQTargetDetails(X)                              \
  X(RabbitmqServerPassword, "rabbitmq_server_password", Text, optional) \
  X(RabbitmqServerUri,      "rabbitmq_server_uri",      Text, optional) \
  X(RabbitmqServerUser,     "rabbitmq_server_user",     Text, optional)
QV_RECORD(RabbitMQTargetDetails)

}  // namespace quorvane
