#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to encrypt one text with a key item.
#define QV_FIELDS_Encrypt(X)                                      \
  X(DisplayId,         "display-id",         Text,      optional) \
  X(EncryptionContext, "encryption-context", Map<Text>, optional) \
  X(InputFormat,       "input-format",       Text,      optional) \
  X(ItemId,            "item-id",            Int64,     optional) \
  X(Json,              "json",               Bool,      optional) \
  X(KeyName,           "key-name",           Text,      required) \
  X(Plaintext,         "plaintext",          Text,      optional) \
  X(Token,             "token",              Text,      optional) \
  X(UidToken,          "uid-token",          Text,      optional) \
  X(Version,           "version",            Int32,     optional)
QV_RECORD(Encrypt)

}  // namespace quorvane
