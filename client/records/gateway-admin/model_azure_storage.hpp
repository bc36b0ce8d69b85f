/*
 * Declares the AzureStorage record, a flat set of optional texts.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// An Azure storage of RDP recordings.
#define QV_FIELDS_AzureStorage(X)                                   \
  X(AuthType,             "auth_type",              Text, optional) \
  X(ClientId,             "client_id",              Text, optional) \
  X(ClientSecret,         "client_secret",          Text, optional) \
  X(StorageAccount,       "storage_account",        Text, optional) \
  X(StorageContainerName, "storage_container_name", Text, optional) \
  X(TenantId,             "tenant_id",              Text, optional)
// Storage_account here corresponds to azure-storage-account-name in the RDP recordings request,
// which has no row for auth_type. Keep both spellings when adding a field.
QV_RECORD(AzureStorage)

}  // namespace quorvane
