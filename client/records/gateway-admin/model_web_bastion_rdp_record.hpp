#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-admin/model_aws_storage.hpp"
#include "quorvane/records/gateway-admin/model_azure_storage.hpp"

namespace quorvane {

// Where RDP sessions are recorded: the storage type and both storages.
#define QV_FIELDS_WebBastionRdpRecord(X)                 \
  X(Aws,         "aws",          AwsStorage,   optional) \
  X(Azure,       "azure",        AzureStorage, optional) \
  X(StorageType, "storage_type", Text,         optional)
QV_RECORD(WebBastionRdpRecord)

}  // namespace quorvane
