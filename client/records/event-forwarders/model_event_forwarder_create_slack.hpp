#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Slack event forwarder; an unset gateway list is written as null.
#define QV_FIELDS_EventForwarderCreateSlack(X)                                                    \
  X(AuthMethodsEventSourceLocations, "auth-methods-event-source-locations", List<Text>, optional) \
  X(Description,                     "description",                         Text,       optional) \
  X(EventTypes,                      "event-types",                         List<Text>, optional) \
  X(Every,                           "every",                               Text,       optional) \
  X(GatewaysEventSourceLocations,    "gateways-event-source-locations",     List<Text>, required) \
  X(ItemsEventSourceLocations,       "items-event-source-locations",        List<Text>, optional) \
  X(Json,                            "json",                                Bool,       optional) \
  X(Key,                             "key",                                 Text,       optional) \
  X(Name,                            "name",                                Text,       required) \
  X(RunnerType,                      "runner-type",                         Text,       required) \
  X(TargetsEventSourceLocations,     "targets-event-source-locations",      List<Text>, optional) \
  X(Token,                           "token",                               Text,       optional) \
  X(UidToken,                        "uid-token",                           Text,       optional) \
  X(Url,                             "url",                                 Text,       required)
QV_RECORD(EventForwarderCreateSlack)

}  // namespace quorvane
