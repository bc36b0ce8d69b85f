#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that replaces the sub-claims and case setting of a role association
// (one text per claim name; "case-sensitive" is text).
// "assoc-id" is always sent, as "" when never set.
#define QV_FIELDS_UpdateAssoc(X)                          \
  X(AssocId,       "assoc-id",       Text,      required) \
  X(CaseSensitive, "case-sensitive", Text,      optional) \
  X(Json,          "json",           Bool,      optional) \
  X(SubClaims,     "sub-claims",     Map<Text>, optional) \
  X(Token,         "token",          Text,      optional) \
  X(UidToken,      "uid-token",      Text,      optional)
QV_RECORD(UpdateAssoc)

}  // namespace quorvane
