#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that removes one role association.
// "assoc-id" is always sent, as "" when never set.
#define QV_FIELDS_DeleteRoleAssociation(X) \
  X(AssocId,  "assoc-id",  Text, required) \
  X(Json,     "json",      Bool, optional) \
  X(Token,    "token",     Text, optional) \
  X(UidToken, "uid-token", Text, optional)
QV_RECORD(DeleteRoleAssociation)

}  // namespace quorvane
