#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older request that creates an event forwarder of any kind; an unset source list goes as null.
#define QV_FIELDS_CreateEventForwarder(X)                                 \
  X(AdminName,            "admin-name",             Text,       optional) \
  X(AdminPwd,             "admin-pwd",              Text,       optional) \
  X(AppPrivateKeyBase64,  "app-private-key-base64", Text,       optional) \
  X(AuthType,             "auth-type",              Text,       optional) \
  X(ClientId,             "client-id",              Text,       optional) \
  X(ClientSecret,         "client-secret",          Text,       optional) \
  X(Comment,              "comment",                Text,       optional) \
  X(Description,          "description",            Text,       optional) \
  X(EmailTo,              "email-to",               Text,       optional) \
  X(EventSourceLocations, "event-source-locations", List<Text>, required) \
  X(EventSourceType,      "event-source-type",      Text,       optional) \
  X(EventTypes,           "event-types",            List<Text>, optional) \
  X(Every,                "every",                  Text,       optional) \
  X(ForwarderType,        "forwarder-type",         Text,       required) \
  X(Host,                 "host",                   Text,       optional) \
  X(Json,                 "json",                   Bool,       optional) \
  X(Key,                  "key",                    Text,       optional) \
  X(Name,                 "name",                   Text,       required) \
  X(RunnerType,           "runner-type",            Text,       required) \
  X(Token,                "token",                  Text,       optional) \
  X(UidToken,             "uid-token",              Text,       optional) \
  X(UserEmail,            "user-email",             Text,       optional)
QV_RECORD(CreateEventForwarder)

}  // namespace quorvane
