#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a GlobalSign Atlas target.
#define QV_FIELDS_TargetCreateGlobalSignAtlas(X)                 \
  X(ApiKey,             "api-key",               Text, required) \
  X(ApiSecret,          "api-secret",            Text, required) \
  X(Description,        "description",           Text, optional) \
  X(Json,               "json",                  Bool, optional) \
  X(Key,                "key",                   Text, optional) \
  X(MaxVersions,        "max-versions",          Text, optional) \
  X(MtlsCertDataBase64, "mtls-cert-data-base64", Text, optional) \
  X(MtlsKeyDataBase64,  "mtls-key-data-base64",  Text, optional) \
  X(Name,               "name",                  Text, required) \
  X(Timeout,            "timeout",               Text, optional) \
  X(Token,              "token",                 Text, optional) \
  X(UidToken,           "uid-token",             Text, optional)
QV_RECORD(TargetCreateGlobalSignAtlas)

}  // namespace quorvane
