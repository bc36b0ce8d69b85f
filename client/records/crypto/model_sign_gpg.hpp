#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to sign a message with GPG.
#define QV_FIELDS_SignGPG(X)                   \
  X(DisplayId,  "display-id", Text,  optional) \
  X(ItemId,     "item-id",    Int64, optional) \
  X(Json,       "json",       Bool,  optional) \
  X(KeyName,    "key-name",   Text,  required) \
  X(Message,    "message",    Text,  required) \
  X(Passphrase, "passphrase", Text,  optional) \
  X(Token,      "token",      Text,  optional) \
  X(UidToken,   "uid-token",  Text,  optional)
QV_RECORD(SignGPG)

}  // namespace quorvane
