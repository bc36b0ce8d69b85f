#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the gateway's cache settings (every setting a text).
#define QV_FIELDS_GatewayUpdateCache(X)                             \
  X(BackupInterval,       "backup-interval",        Text, optional) \
  X(EnableCache,          "enable-cache",           Text, optional) \
  X(EnableProactive,      "enable-proactive",       Text, optional) \
  X(Json,                 "json",                   Bool, optional) \
  X(MinimumFetchInterval, "minimum-fetch-interval", Text, optional) \
  X(StaleTimeout,         "stale-timeout",          Text, optional) \
  X(Token,                "token",                  Text, optional) \
  X(UidToken,             "uid-token",              Text, optional)
QV_RECORD(GatewayUpdateCache)

}  // namespace quorvane
