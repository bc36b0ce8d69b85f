#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to an item-target association: the new association's ID.
#define QV_FIELDS_CreateTargetItemAssocOutput(X) \
  X(AssocId, "assoc_id", Text, optional)
QV_RECORD(CreateTargetItemAssocOutput)

}  // namespace quorvane
