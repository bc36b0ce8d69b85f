#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access id and unique id of an assigner.
#define QV_FIELDS_RuleAssigner(X)          \
  X(AccessId, "access_id", Text, optional) \
  X(UniqueId, "unique_id", Text, optional)
QV_RECORD(RuleAssigner)

}  // namespace quorvane
