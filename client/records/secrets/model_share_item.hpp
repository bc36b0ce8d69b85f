#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that shares a stored item.
#define QV_FIELDS_ShareItem(X)                              \
  X(Accessibility, "accessibility",   Text,       optional) \
  X(Action,        "action",          Text,       required) \
  X(Emails,        "emails",          List<Text>, optional) \
  X(ItemName,      "item-name",       Text,       required) \
  X(Json,          "json",            Bool,       optional) \
  X(ShareType,     "share-type",      Text,       optional) \
  X(SharedTokenId, "shared-token-id", List<Text>, optional) \
  X(Token,         "token",           Text,       optional) \
  X(Ttl,           "ttl",             Int32,      optional) \
  X(UidToken,      "uid-token",       Text,       optional) \
  X(ViewOnce,      "view-once",       Bool,       optional)
QV_RECORD(ShareItem)

}  // namespace quorvane
