#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists auth methods, one page per call.
#define QV_FIELDS_ListAuthMethods(X)                           \
  X(Filter,          "filter",           Text,       optional) \
  X(Json,            "json",             Bool,       optional) \
  X(PaginationToken, "pagination-token", Text,       optional) \
  X(Token,           "token",            Text,       optional) \
  X(Type,            "type",             List<Text>, optional) \
  X(UidToken,        "uid-token",        Text,       optional)
QV_RECORD(ListAuthMethods)

}  // namespace quorvane
