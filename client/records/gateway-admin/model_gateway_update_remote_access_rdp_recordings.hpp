/*
 * Declares a flat request that puts the AWS and the Azure storage settings side by side, told
 * apart by the prefixes aws-storage- and azure-storage-. Two further rows, both Text, concern the
 * recording and its storage.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the recording of RDP sessions and its AWS or Azure storage.
#define QV_FIELDS_GatewayUpdateRemoteAccessRdpRecordings(X)                     \
  X(AwsStorageAccessKeyId,     "aws-storage-access-key-id",     Text, optional) \
  X(AwsStorageBucketName,      "aws-storage-bucket-name",       Text, optional) \
  X(AwsStorageBucketPrefix,    "aws-storage-bucket-prefix",     Text, optional) \
  X(AwsStorageRegion,          "aws-storage-region",            Text, optional) \
  X(AwsStorageSecretAccessKey, "aws-storage-secret-access-key", Text, optional) \
  X(AzureStorageAccountName,   "azure-storage-account-name",    Text, optional) \
  X(AzureStorageClientId,      "azure-storage-client-id",       Text, optional) \
  X(AzureStorageClientSecret,  "azure-storage-client-secret",   Text, optional) \
  X(AzureStorageContainerName, "azure-storage-container-name",  Text, optional) \
  X(AzureStorageTenantId,      "azure-storage-tenant-id",       Text, optional) \
  X(Json,                      "json",                          Bool, optional) \
  X(RdpSessionRecording,       "rdp-session-recording",         Text, optional) \
  X(RdpSessionStorage,         "rdp-session-storage",           Text, optional) \
  X(Token,                     "token",                         Text, optional) \
  X(UidToken,                  "uid-token",                     Text, optional)
// The table does not link rdp-session-storage to either group: all rows are optional, so filling
// the rows of one storage while naming the other still meets the presence rules. The secret of the
// AWS key is aws-storage-secret-access-key here but access_key_secret in AwsStorage.
QV_RECORD(GatewayUpdateRemoteAccessRdpRecordings)

}  // namespace quorvane
