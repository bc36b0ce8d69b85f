#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that imports passwords from a file the service reads.
#define QV_FIELDS_ImportPasswords(X)                 \
  X(Accessibility, "accessibility",  Text, optional) \
  X(Format,        "format",         Text, optional) \
  X(ImportPath,    "import-path",    Text, required) \
  X(Json,          "json",           Bool, optional) \
  X(ProtectionKey, "protection_key", Text, optional) \
  X(TargetFolder,  "target-folder",  Text, optional) \
  X(Token,         "token",          Text, optional) \
  X(UidToken,      "uid-token",      Text, optional) \
  X(UpdateMode,    "update-mode",    Text, optional)
QV_RECORD(ImportPasswords)

}  // namespace quorvane
