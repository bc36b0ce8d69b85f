#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_wallet_details.hpp"

namespace quorvane {

// The settings of a database target as the service reports them. An Oracle wallet comes nested.
#define QV_FIELDS_DbTargetDetails(X)                                                 \
  X(CloudServiceProvider,     "cloud_service_provider",     Text,          optional) \
  X(ClusterMode,              "cluster_mode",               Bool,          optional) \
  X(ConnectionType,           "connection_type",            Text,          optional) \
  X(DbClientId,               "db_client_id",               Text,          optional) \
  X(DbClientSecret,           "db_client_secret",           Text,          optional) \
  X(DbHostName,               "db_host_name",               Text,          optional) \
  X(DbName,                   "db_name",                    Text,          optional) \
  X(DbPort,                   "db_port",                    Text,          optional) \
  X(DbPrivateKey,             "db_private_key",             Text,          optional) \
  X(DbPrivateKeyPassphrase,   "db_private_key_passphrase",  Text,          optional) \
  X(DbPwd,                    "db_pwd",                     Text,          optional) \
  X(DbServerCertificates,     "db_server_certificates",     Text,          optional) \
  X(DbServerName,             "db_server_name",             Text,          optional) \
  X(DbTenantId,               "db_tenant_id",               Text,          optional) \
  X(DbUserName,               "db_user_name",               Text,          optional) \
  X(OracleWalletDetails,      "oracle_wallet_details",      WalletDetails, optional) \
  X(SfAccount,                "sf_account",                 Text,          optional) \
  X(SslConnectionCertificate, "ssl_connection_certificate", Text,          optional) \
  X(SslConnectionMode,        "ssl_connection_mode",        Bool,          optional)
QV_RECORD(DbTargetDetails)

}  // namespace quorvane
