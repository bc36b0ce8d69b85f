#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a Sectigo target.
#define QV_FIELDS_TargetCreateSectigo(X)                             \
  X(CertificateProfileId, "certificate-profile-id", Int64, required) \
  X(CustomerUri,          "customer-uri",           Text,  required) \
  X(Description,          "description",            Text,  optional) \
  X(ExternalRequester,    "external-requester",     Text,  required) \
  X(Json,                 "json",                   Bool,  optional) \
  X(Key,                  "key",                    Text,  optional) \
  X(MaxVersions,          "max-versions",           Text,  optional) \
  X(Name,                 "name",                   Text,  required) \
  X(OrganizationId,       "organization-id",        Int64, required) \
  X(Password,             "password",               Text,  required) \
  X(Timeout,              "timeout",                Text,  optional) \
  X(Token,                "token",                  Text,  optional) \
  X(UidToken,             "uid-token",              Text,  optional) \
  X(Username,             "username",               Text,  required)
QV_RECORD(TargetCreateSectigo)

}  // namespace quorvane
