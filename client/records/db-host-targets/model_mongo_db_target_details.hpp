#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a MongoDB target as the service reports them.
#define QV_FIELDS_MongoDBTargetDetails(X)                                       \
  X(MongodbAtlasApiPrivateKey, "mongodb_atlas_api_private_key", Text, optional) \
  X(MongodbAtlasApiPublicKey,  "mongodb_atlas_api_public_key",  Text, optional) \
  X(MongodbAtlasProjectId,     "mongodb_atlas_project_id",      Text, optional) \
  X(MongodbDbName,             "mongodb_db_name",               Text, optional) \
  X(MongodbDefaultAuthDb,      "mongodb_default_auth_db",       Text, optional) \
  X(MongodbHostPort,           "mongodb_host_port",             Text, optional) \
  X(MongodbIsAtlas,            "mongodb_is_atlas",              Bool, optional) \
  X(MongodbPassword,           "mongodb_password",              Text, optional) \
  X(MongodbUriConnection,      "mongodb_uri_connection",        Text, optional) \
  X(MongodbUriOptions,         "mongodb_uri_options",           Text, optional) \
  X(MongodbUsername,           "mongodb_username",              Text, optional)
QV_RECORD(MongoDBTargetDetails)

}  // namespace quorvane
