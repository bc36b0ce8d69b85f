#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that removes an association of an item with a target.
#define QV_FIELDS_DeleteTargetAssociation(X)   \
  X(AssocId,    "assoc-id",    Text, optional) \
  X(Json,       "json",        Bool, optional) \
  X(Name,       "name",        Text, required) \
  X(TargetName, "target-name", Text, optional) \
  X(Token,      "token",       Text, optional) \
  X(UidToken,   "uid-token",   Text, optional)
QV_RECORD(DeleteTargetAssociation)

}  // namespace quorvane
