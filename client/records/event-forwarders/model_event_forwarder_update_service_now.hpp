#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a ServiceNow event forwarder; an unset gateway list is written as null.
#define QV_FIELDS_EventForwarderUpdateServiceNow(X)                                               \
  X(AdminName,                       "admin-name",                          Text,       optional) \
  X(AdminPwd,                        "admin-pwd",                           Text,       optional) \
  X(AppPrivateKeyBase64,             "app-private-key-base64",              Text,       optional) \
  X(AuthMethodsEventSourceLocations, "auth-methods-event-source-locations", List<Text>, optional) \
  X(AuthType,                        "auth-type",                           Text,       optional) \
  X(ClientId,                        "client-id",                           Text,       optional) \
  X(ClientSecret,                    "client-secret",                       Text,       optional) \
  X(Description,                     "description",                         Text,       optional) \
  X(Enable,                          "enable",                              Text,       optional) \
  X(EventTypes,                      "event-types",                         List<Text>, optional) \
  X(GatewaysEventSourceLocations,    "gateways-event-source-locations",     List<Text>, required) \
  X(Host,                            "host",                                Text,       optional) \
  X(ItemsEventSourceLocations,       "items-event-source-locations",        List<Text>, optional) \
  X(Json,                            "json",                                Bool,       optional) \
  X(KeepPrevVersion,                 "keep-prev-version",                   Text,       optional) \
  X(Key,                             "key",                                 Text,       optional) \
  X(Name,                            "name",                                Text,       required) \
  X(NewName,                         "new-name",                            Text,       optional) \
  X(TargetsEventSourceLocations,     "targets-event-source-locations",      List<Text>, optional) \
  X(Token,                           "token",                               Text,       optional) \
  X(UidToken,                        "uid-token",                           Text,       optional) \
  X(UserEmail,                       "user-email",                          Text,       optional)
QV_RECORD(EventForwarderUpdateServiceNow)

}  // namespace quorvane
