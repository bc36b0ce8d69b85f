#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that revokes a certificate the service holds.
#define QV_FIELDS_RevokeCertificate(X)              \
  X(ItemId,       "item-id",       Int64, optional) \
  X(Json,         "json",          Bool,  optional) \
  X(Name,         "name",          Text,  optional) \
  X(SerialNumber, "serial-number", Text,  optional) \
  X(Token,        "token",         Text,  optional) \
  X(UidToken,     "uid-token",     Text,  optional) \
  X(Version,      "version",       Int32, optional)
QV_RECORD(RevokeCertificate)

}  // namespace quorvane
