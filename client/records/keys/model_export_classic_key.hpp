#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to export a classic key, optionally wrapped by another key.
#define QV_FIELDS_ExportClassicKey(X)                      \
  X(Accessibility,   "accessibility",     Text,  optional) \
  X(ExportPublicKey, "export-public-key", Bool,  optional) \
  X(IgnoreCache,     "ignore-cache",      Text,  optional) \
  X(Json,            "json",              Bool,  optional) \
  X(Name,            "name",              Text,  required) \
  X(Token,           "token",             Text,  optional) \
  X(UidToken,        "uid-token",         Text,  optional) \
  X(Version,         "version",           Int32, optional) \
  X(WrappingKeyName, "wrapping-key-name", Text,  optional)
QV_RECORD(ExportClassicKey)

}  // namespace quorvane
