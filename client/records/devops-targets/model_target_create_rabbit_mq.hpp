#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a RabbitMQ target.
#define QV_FIELDS_TargetCreateRabbitMq(X)                               \
  X(Description,            "description",              Text, optional) \
  X(Json,                   "json",                     Bool, optional) \
  X(Key,                    "key",                      Text, optional) \
  X(MaxVersions,            "max-versions",             Text, optional) \
  X(Name,                   "name",                     Text, required) \
  X(RabbitmqServerPassword, "rabbitmq-server-password", Text, optional) \
  X(RabbitmqServerUri,      "rabbitmq-server-uri",      Text, optional) \
  X(RabbitmqServerUser,     "rabbitmq-server-user",     Text, optional) \
  X(Token,                  "token",                    Text, optional) \
  X(UidToken,               "uid-token",                Text, optional)
QV_RECORD(TargetCreateRabbitMq)

}  // namespace quorvane
