#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates the details of a database target; "protection_key" is written with an
// underscore.
#define QV_FIELDS_UpdateDBTargetDetails(X)                \
  X(DbType,          "db-type",           Text, optional) \
  X(Host,            "host",              Text, optional) \
  X(Json,            "json",              Bool, optional) \
  X(KeepPrevVersion, "keep-prev-version", Text, optional) \
  X(MongoDbName,     "mongo-db-name",     Text, optional) \
  X(MongoUri,        "mongo-uri",         Text, optional) \
  X(Name,            "name",              Text, required) \
  X(NewVersion,      "new-version",       Bool, optional) \
  X(Port,            "port",              Text, optional) \
  X(ProtectionKey,   "protection_key",    Text, optional) \
  X(Pwd,             "pwd",               Text, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional) \
  X(UserName,        "user-name",         Text, optional)
QV_RECORD(UpdateDBTargetDetails)

}  // namespace quorvane
