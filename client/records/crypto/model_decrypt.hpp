#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to decrypt one text with a key item.
#define QV_FIELDS_Decrypt(X)                                      \
  X(Ciphertext,        "ciphertext",         Text,      optional) \
  X(DisplayId,         "display-id",         Text,      optional) \
  X(EncryptionContext, "encryption-context", Map<Text>, optional) \
  X(ItemId,            "item-id",            Int64,     optional) \
  X(Json,              "json",               Bool,      optional) \
  X(KeyName,           "key-name",           Text,      required) \
  X(OutputFormat,      "output-format",      Text,      optional) \
  X(Token,             "token",              Text,      optional) \
  X(UidToken,          "uid-token",          Text,      optional) \
  X(Version,           "version",            Int32,     optional)
QV_RECORD(Decrypt)

}  // namespace quorvane
