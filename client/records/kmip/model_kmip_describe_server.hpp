#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for the gateway's KMIP environment.
#define QV_FIELDS_KmipDescribeServer(X)    \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(KmipDescribeServer)

}  // namespace quorvane
