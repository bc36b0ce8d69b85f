#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older request that changes the event forwarder "name" names.
#define QV_FIELDS_UpdateEventForwarder(X)                                 \
  X(AdminName,            "admin-name",             Text,       optional) \
  X(AuthType,             "auth-type",              Text,       optional) \
  X(ClientId,             "client-id",              Text,       optional) \
  X(Description,          "description",            Text,       optional) \
  X(EmailTo,              "email-to",               Text,       optional) \
  X(Enable,               "enable",                 Text,       optional) \
  X(EventSourceLocations, "event-source-locations", List<Text>, optional) \
  X(EventTypes,           "event-types",            List<Text>, optional) \
  X(Host,                 "host",                   Text,       optional) \
  X(Json,                 "json",                   Bool,       optional) \
  X(Name,                 "name",                   Text,       required) \
  X(NewComment,           "new-comment",            Text,       optional) \
  X(NewName,              "new-name",               Text,       optional) \
  X(Token,                "token",                  Text,       optional) \
  X(UidToken,             "uid-token",              Text,       optional) \
  X(UserEmail,            "user-email",             Text,       optional)
QV_RECORD(UpdateEventForwarder)

}  // namespace quorvane
