#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request for a child token of a universal-identity token.
#define QV_FIELDS_UidCreateChildToken(X)                             \
  X(AuthMethodName,       "auth-method-name",       Text,  optional) \
  X(ChildDenyInheritance, "child-deny-inheritance", Bool,  optional) \
  X(ChildDenyRotate,      "child-deny-rotate",      Bool,  optional) \
  X(ChildTtl,             "child-ttl",              Int32, optional) \
  X(Comment,              "comment",                Text,  optional) \
  X(Description,          "description",            Text,  optional) \
  X(Json,                 "json",                   Bool,  optional) \
  X(Token,                "token",                  Text,  optional) \
  X(UidToken,             "uid-token",              Text,  optional) \
  X(UidTokenId,           "uid-token-id",           Text,  optional)
QV_RECORD(UidCreateChildToken)

}  // namespace quorvane
