#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes an e-mail event forwarder; an unset gateway list is written as null.
#define QV_FIELDS_EventForwarderUpdateEmail(X)                                                    \
  X(AuthMethodsEventSourceLocations, "auth-methods-event-source-locations", List<Text>, optional) \
  X(Description,                     "description",                         Text,       optional) \
  X(EmailTo,                         "email-to",                            Text,       optional) \
  X(Enable,                          "enable",                              Text,       optional) \
  X(EventTypes,                      "event-types",                         List<Text>, optional) \
  X(GatewaysEventSourceLocations,    "gateways-event-source-locations",     List<Text>, required) \
  X(IncludeError,                    "include-error",                       Text,       optional) \
  X(ItemsEventSourceLocations,       "items-event-source-locations",        List<Text>, optional) \
  X(Json,                            "json",                                Bool,       optional) \
  X(KeepPrevVersion,                 "keep-prev-version",                   Text,       optional) \
  X(Key,                             "key",                                 Text,       optional) \
  X(Name,                            "name",                                Text,       required) \
  X(NewName,                         "new-name",                            Text,       optional) \
  X(OverrideUrl,                     "override-url",                        Text,       optional) \
  X(TargetsEventSourceLocations,     "targets-event-source-locations",      List<Text>, optional) \
  X(Token,                           "token",                               Text,       optional) \
  X(UidToken,                        "uid-token",                           Text,       optional)
QV_RECORD(EventForwarderUpdateEmail)

}  // namespace quorvane
