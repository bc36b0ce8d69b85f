#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One set of temporary credentials of a dynamic secret. Its sub-claims can be set to null,
// and are then written as null.
#define QV_FIELDS_TmpUserData(X)                                         \
  X(AccessId,          "access_id",           Text,            optional) \
  X(CreationDate,      "creation_date",       DateTime,        optional) \
  X(CustomTtl,         "custom_ttl",          Int64,           optional) \
  X(DynamicSecretType, "dynamic_secret_type", Text,            optional) \
  X(EncryptedSecret,   "encrypted_secret",    Text,            optional) \
  X(Host,              "host",                Text,            optional) \
  X(Id,                "id",                  Text,            optional) \
  X(SubClaims,         "sub_claims",          Map<List<Text>>, nullable)
QV_RECORD(TmpUserData)

}  // namespace quorvane
