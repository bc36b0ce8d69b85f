#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to verify an ECDSA signature.
#define QV_FIELDS_VerifyEcDsa(X)              \
  X(DisplayId, "display-id", Text,  optional) \
  X(ItemId,    "item-id",    Int64, optional) \
  X(Json,      "json",       Bool,  optional) \
  X(KeyName,   "key-name",   Text,  optional) \
  X(Message,   "message",    Text,  required) \
  X(Prehashed, "prehashed",  Bool,  optional) \
  X(Signature, "signature",  Text,  required) \
  X(Token,     "token",      Text,  optional) \
  X(UidToken,  "uid-token",  Text,  optional) \
  X(Version,   "version",    Int32, optional)
QV_RECORD(VerifyEcDsa)

}  // namespace quorvane
