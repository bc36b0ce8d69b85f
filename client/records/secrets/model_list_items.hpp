#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that lists the items under a path.
#define QV_FIELDS_ListItems(X)                                 \
  X(Accessibility,   "accessibility",    Text,       optional) \
  X(AdvancedFilter,  "advanced-filter",  Text,       optional) \
  X(AutoPagination,  "auto-pagination",  Text,       optional) \
  X(Filter,          "filter",           Text,       optional) \
  X(Json,            "json",             Bool,       optional) \
  X(MinimalView,     "minimal-view",     Bool,       optional) \
  X(ModifiedAfter,   "modified-after",   Int64,      optional) \
  X(PaginationToken, "pagination-token", Text,       optional) \
  X(Path,            "path",             Text,       optional) \
  X(SraOnly,         "sra-only",         Bool,       optional) \
  X(SubTypes,        "sub-types",        List<Text>, optional) \
  X(Tag,             "tag",              Text,       optional) \
  X(Token,           "token",            Text,       optional) \
  X(Type,            "type",             List<Text>, optional) \
  X(UidToken,        "uid-token",        Text,       optional)
QV_RECORD(ListItems)

}  // namespace quorvane
