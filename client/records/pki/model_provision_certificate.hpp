#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that provisions a certificate the service holds.
#define QV_FIELDS_ProvisionCertificate(X)     \
  X(DisplayId, "display-id", Text,  optional) \
  X(ItemId,    "item-id",    Int64, optional) \
  X(Json,      "json",       Bool,  optional) \
  X(Name,      "name",       Text,  required) \
  X(Token,     "token",      Text,  optional) \
  X(UidToken,  "uid-token",  Text,  optional)
QV_RECORD(ProvisionCertificate)

}  // namespace quorvane
