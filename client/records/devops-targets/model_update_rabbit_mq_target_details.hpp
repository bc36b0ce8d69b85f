#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates the details of a RabbitMQ target; "protection_key" is written with an
// underscore.
#define QV_FIELDS_UpdateRabbitMQTargetDetails(X)          \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewVersion,      "new-version",       Bool, optional) \
  X(ProtectionKey,   "protection_key",    Text, optional) \
  X(Pwd,             "pwd",               Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional) \
  X(Uri,             "uri",               Text, optional) \
  X(User,            "user",              Text, optional)
QV_RECORD(UpdateRabbitMQTargetDetails)

}  // namespace quorvane
