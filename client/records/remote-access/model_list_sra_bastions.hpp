#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists the remote-access bastions.
#define QV_FIELDS_ListSRABastions(X)                      \
  X(AllowedUrlsOnly, "allowed-urls-only", Bool, optional) \
  X(Json,            "json",              Bool, optional) \
  X(Token,           "token",             Text, optional) \
  X(UidToken,        "uid-token",         Text, optional)
QV_RECORD(ListSRABastions)

}  // namespace quorvane
