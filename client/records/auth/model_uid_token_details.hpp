#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One token of a universal-identity tree, with its children keyed as the service sends them.
#define QV_FIELDS_UIDTokenDetails(X)                                     \
  X(Children,        "children",         Map<UIDTokenDetails>, optional) \
  X(Comment,         "comment",          Text,                 optional) \
  X(DenyInheritance, "deny_inheritance", Bool,                 optional) \
  X(DenyRotate,      "deny_rotate",      Bool,                 optional) \
  X(Depth,           "depth",            Int32,                optional) \
  X(ExpiredDate,     "expired_date",     Text,                 optional) \
  X(Id,              "id",               Text,                 optional) \
  X(LastRotate,      "last_rotate",      Text,                 optional) \
  X(Revoked,         "revoked",          Bool,                 optional) \
  X(Ttl,             "ttl",              Int32,                optional)
QV_RECORD(UIDTokenDetails)

}  // namespace quorvane
