#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists targets, one page per call (the noun-first form).
#define QV_FIELDS_TargetList(X)                                \
  X(Filter,          "filter",           Text,       optional) \
  X(Json,            "json",             Bool,       optional) \
  X(PaginationToken, "pagination-token", Text,       optional) \
  X(Token,           "token",            Text,       optional) \
  X(Type,            "type",             List<Text>, optional) \
  X(UidToken,        "uid-token",        Text,       optional)
QV_RECORD(TargetList)

}  // namespace quorvane
