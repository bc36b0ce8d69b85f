#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's cache settings.
#define QV_FIELDS_CacheConfigPart(X)                                                            \
  X(CacheEnable,                       "cache_enable",                          Bool, optional) \
  X(CacheEncryptionKey,                "cache_encryption_key",                  Text, optional) \
  X(CacheTtl,                          "cache_ttl",                             Text, optional) \
  X(NewProactiveCacheEnable,           "new_proactive_cache_enable",            Bool, optional) \
  X(ProactiveCacheDumpInterval,        "proactive_cache_dump_interval",         Text, optional) \
  X(ProactiveCacheEnable,              "proactive_cache_enable",                Bool, optional) \
  X(ProactiveCacheMinimumFetchingTime, "proactive_cache_minimum_fetching_time", Text, optional)
QV_RECORD(CacheConfigPart)

}  // namespace quorvane
