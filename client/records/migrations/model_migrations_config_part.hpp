#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/migrations/model_active_directory_migration.hpp"
#include "quorvane/records/migrations/model_aws_secrets_migration.hpp"
#include "quorvane/records/migrations/model_azure_key_vault_migration.hpp"
#include "quorvane/records/migrations/model_gcp_secrets_migration.hpp"
#include "quorvane/records/migrations/model_hashi_migration.hpp"
#include "quorvane/records/migrations/model_k8_s_migration.hpp"
#include "quorvane/records/migrations/model_mock_migration.hpp"
#include "quorvane/records/migrations/model_one_password_migration.hpp"
#include "quorvane/records/migrations/model_server_inventory_migration.hpp"

namespace quorvane {

// The gateway's stored migrations, one list per source kind.
#define QV_FIELDS_MigrationsConfigPart(X)                                                               \
  X(ActiveDirectoryMigrations, "active_directory_migrations", List<ActiveDirectoryMigration>, optional) \
  X(AwsSecretsMigrations,      "aws_secrets_migrations",      List<AWSSecretsMigration>,      optional) \
  X(AzureKvMigrations,         "azure_kv_migrations",         List<AzureKeyVaultMigration>,   optional) \
  X(GcpSecretsMigrations,      "gcp_secrets_migrations",      List<GCPSecretsMigration>,      optional) \
  X(HashiMigrations,           "hashi_migrations",            List<HashiMigration>,           optional) \
  X(K8sMigrations,             "k8s_migrations",              List<K8SMigration>,             optional) \
  X(MockMigrations,            "mock_migrations",             List<MockMigration>,            optional) \
  X(OnePasswordMigrations,     "one_password_migrations",     List<OnePasswordMigration>,     optional) \
  X(ServerInventoryMigrations, "server_inventory_migrations", List<ServerInventoryMigration>, optional)
QV_RECORD(MigrationsConfigPart)

}  // namespace quorvane
