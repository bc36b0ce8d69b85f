#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a webhook event forwarder; an unset gateway list is written as null.
#define QV_FIELDS_EventForwarderUpdateWebhook(X)                                                  \
  X(AuthMethodsEventSourceLocations, "auth-methods-event-source-locations", List<Text>, optional) \
  X(AuthToken,                       "auth-token",                          Text,       optional) \
  X(AuthType,                        "auth-type",                           Text,       optional) \
  X(ClientCertData,                  "client-cert-data",                    Text,       optional) \
  X(Description,                     "description",                         Text,       optional) \
  X(Enable,                          "enable",                              Text,       optional) \
  X(EventTypes,                      "event-types",                         List<Text>, optional) \
  X(GatewaysEventSourceLocations,    "gateways-event-source-locations",     List<Text>, required) \
  X(ItemsEventSourceLocations,       "items-event-source-locations",        List<Text>, optional) \
  X(Json,                            "json",                                Bool,       optional) \
  X(KeepPrevVersion,                 "keep-prev-version",                   Text,       optional) \
  X(Key,                             "key",                                 Text,       optional) \
  X(Name,                            "name",                                Text,       required) \
  X(NewName,                         "new-name",                            Text,       optional) \
  X(Password,                        "password",                            Text,       optional) \
  X(PrivateKeyData,                  "private-key-data",                    Text,       optional) \
  X(ServerCertificates,              "server-certificates",                 Text,       optional) \
  X(TargetsEventSourceLocations,     "targets-event-source-locations",      List<Text>, optional) \
  X(Token,                           "token",                               Text,       optional) \
  X(UidToken,                        "uid-token",                           Text,       optional) \
  X(Url,                             "url",                                 Text,       optional) \
  X(Username,                        "username",                            Text,       optional)
QV_RECORD(EventForwarderUpdateWebhook)

}  // namespace quorvane
