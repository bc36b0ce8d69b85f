#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an external secrets manager item associated with a target.
#define QV_FIELDS_CreatePIRV(X)                                     \
  X(AzureKvName,       "azure-kv-name",       Text,       optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(Json,              "json",                Bool,       optional) \
  X(K8sNamespace,      "k8s-namespace",       Text,       optional) \
  X(Name,              "name",                Text,       required) \
  X(Tags,              "tags",                List<Text>, optional) \
  X(TargetToAssociate, "target-to-associate", Text,       required) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
QV_RECORD(CreatePIRV)

}  // namespace quorvane
