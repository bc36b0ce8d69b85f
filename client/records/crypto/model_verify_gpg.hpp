#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to verify a GPG signature.
#define QV_FIELDS_VerifyGPG(X)                 \
  X(DisplayId,  "display-id", Text,  optional) \
  X(ItemId,     "item-id",    Int64, optional) \
  X(Json,       "json",       Bool,  optional) \
  X(KeyName,    "key-name",   Text,  required) \
  X(Passphrase, "passphrase", Text,  optional) \
  X(Signature,  "signature",  Text,  required) \
  X(Token,      "token",      Text,  optional) \
  X(UidToken,   "uid-token",  Text,  optional)
QV_RECORD(VerifyGPG)

}  // namespace quorvane
