#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to sign a message with ECDSA.
#define QV_FIELDS_SignEcDsa(X)                       \
  X(Accessibility, "accessibility", Text,  optional) \
  X(DisplayId,     "display-id",    Text,  optional) \
  X(ItemId,        "item-id",       Int64, optional) \
  X(Json,          "json",          Bool,  optional) \
  X(KeyName,       "key-name",      Text,  optional) \
  X(Message,       "message",       Text,  required) \
  X(Prehashed,     "prehashed",     Bool,  optional) \
  X(Token,         "token",         Text,  optional) \
  X(UidToken,      "uid-token",     Text,  optional) \
  X(Version,       "version",       Int32, optional)
QV_RECORD(SignEcDsa)

}  // namespace quorvane
