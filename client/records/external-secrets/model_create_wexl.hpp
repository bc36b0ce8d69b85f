/*
 * Declares the CreateWEXL record as a table of rows, each giving a member, its key string, its
 * value type and its presence rule, and hands the record's name to QV_RECORD.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a universal secrets connector item associated with a target.
#define QV_FIELDS_CreateWEXL(X)                                      \
  X(AzureKvName,       "azure-kv-name",        Text,       optional) \
  X(DeleteProtection,  "delete_protection",    Text,       optional) \
  X(Description,       "description",          Text,       optional) \
  X(Json,              "json",                 Bool,       optional) \
  X(K8sNamespace,      "k8s-namespace",        Text,       optional) \
  X(Name,              "name",                 Text,       required) \
  X(Tags,              "tags",                 List<Text>, optional) \
  X(TargetToAssociate, "target-to-associate",  Text,       required) \
  X(Token,             "token",                Text,       optional) \
  X(UidToken,          "uid-token",            Text,       optional) \
  X(WexlPrefix,        "wexl-prefix",          Text,       optional) \
  X(UsePrefixAsFilter, "use-prefix-as-filter", Text,       optional)
// Only name and target-to-associate are required. Delete protection and use-prefix-as-filter are
// Text although they read like flags, and delete_protection is the one key spelled with an
// underscore.
QV_RECORD(CreateWEXL)

}  // namespace quorvane
