#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates a database target.
#define QV_FIELDS_TargetUpdateDB(X)                                                       \
  X(AzureClientId,                  "azure-client-id",                    Text, optional) \
  X(AzureClientSecret,              "azure-client-secret",                Text, optional) \
  X(AzureTenantId,                  "azure-tenant-id",                    Text, optional) \
  X(CloudServiceProvider,           "cloud-service-provider",             Text, optional) \
  X(ClusterMode,                    "cluster-mode",                       Bool, optional) \
  X(Comment,                        "comment",                            Text, optional) \
  X(ConnectionType,                 "connection-type",                    Text, required) \
  X(DbName,                         "db-name",                            Text, optional) \
  X(DbServerCertificates,           "db-server-certificates",             Text, optional) \
  X(DbServerName,                   "db-server-name",                     Text, optional) \
  X(DbType,                         "db-type",                            Text, required) \
  X(Description,                    "description",                        Text, optional) \
  X(Host,                           "host",                               Text, optional) \
  X(Json,                           "json",                               Bool, optional) \
  X(KeepPrevVersion,                "keep-prev-version",                  Text, optional) \
  X(Key,                            "key",                                Text, optional) \
  X(MaxVersions,                    "max-versions",                       Text, optional) \
  X(MongodbAtlas,                   "mongodb-atlas",                      Bool, optional) \
  X(MongodbAtlasApiPrivateKey,      "mongodb-atlas-api-private-key",      Text, optional) \
  X(MongodbAtlasApiPublicKey,       "mongodb-atlas-api-public-key",       Text, optional) \
  X(MongodbAtlasProjectId,          "mongodb-atlas-project-id",           Text, optional) \
  X(MongodbDefaultAuthDb,           "mongodb-default-auth-db",            Text, optional) \
  X(MongodbUriOptions,              "mongodb-uri-options",                Text, optional) \
  X(Name,                           "name",                               Text, required) \
  X(NewName,                        "new-name",                           Text, optional) \
  X(OracleServiceName,              "oracle-service-name",                Text, optional) \
  X(OracleWalletLoginType,          "oracle-wallet-login-type",           Text, optional) \
  X(OracleWalletP12FileData,        "oracle-wallet-p12-file-data",        Text, optional) \
  X(OracleWalletSsoFileData,        "oracle-wallet-sso-file-data",        Text, optional) \
  X(ParentTargetName,               "parent-target-name",                 Text, optional) \
  X(Port,                           "port",                               Text, optional) \
  X(Pwd,                            "pwd",                                Text, optional) \
  X(SnowflakeAccount,               "snowflake-account",                  Text, optional) \
  X(SnowflakeApiPrivateKey,         "snowflake-api-private-key",          Text, optional) \
  X(SnowflakeApiPrivateKeyPassword, "snowflake-api-private-key-password", Text, optional) \
  X(Ssl,                            "ssl",                                Bool, optional) \
  X(SslCertificate,                 "ssl-certificate",                    Text, optional) \
  X(Token,                          "token",                              Text, optional) \
  X(UidToken,                       "uid-token",                          Text, optional) \
  X(UserName,                       "user-name",                          Text, optional)
QV_RECORD(TargetUpdateDB)

}  // namespace quorvane
