#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates a Salesforce target.
#define QV_FIELDS_CreateSalesforceTarget(X)                    \
  X(AppPrivateKeyData, "app-private-key-data", Text, optional) \
  X(AuthFlow,          "auth-flow",            Text, required) \
  X(CaCertData,        "ca-cert-data",         Text, optional) \
  X(CaCertName,        "ca-cert-name",         Text, optional) \
  X(ClientId,          "client-id",            Text, required) \
  X(ClientSecret,      "client-secret",        Text, optional) \
  X(Comment,           "comment",              Text, optional) \
  X(Description,       "description",          Text, optional) \
  X(Email,             "email",                Text, required) \
  X(Json,              "json",                 Bool, optional) \
  X(Key,               "key",                  Text, optional) \
  X(MaxVersions,       "max-versions",         Text, optional) \
  X(Name,              "name",                 Text, required) \
  X(Password,          "password",             Text, optional) \
  X(SecurityToken,     "security-token",       Text, optional) \
  X(TenantUrl,         "tenant-url",           Text, required) \
  X(Token,             "token",                Text, optional) \
  X(UidToken,          "uid-token",            Text, optional)
QV_RECORD(CreateSalesforceTarget)

}  // namespace quorvane
