/*
 * Declares how an item is being used for remote access, as counts, hosts and a last-used date.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The remote-access usage status of an item.
#define QV_FIELDS_ItemSraStatus(X)                                    \
  X(CountByHostInfo, "count_by_host_info", Map<Int64>,      optional) \
  X(CountInfo,       "count_info",         Map<Map<Int64>>, optional) \
  X(HostsInUse,      "hosts_in_use",       List<Text>,      optional) \
  X(IsInUse,         "is_in_use",          Bool,            optional) \
  X(LastUsedItem,    "last_used_item",     DateTime,        optional)
// count_info nests one map in another, so reading a count takes two keys, while count_by_host_info
// takes one.
QV_RECORD(ItemSraStatus)

}  // namespace quorvane
