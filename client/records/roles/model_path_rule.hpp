#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_rule_assigner.hpp"

namespace quorvane {

// One rule of a role: the path it covers, its type, the capabilities it grants, its time to
// live and start, the access limit, and who assigned it.
#define QV_FIELDS_PathRule(X)                                                    \
  X(Assigners,             "assigners",                List<RuleAssigner>, optional) \
  X(Capabilities,          "capabilities",             List<Text>,         optional) \
  X(Cb,                    "cb",                       Int32,              optional) \
  X(IsLimitAccess,         "is_limit_access",          Bool,               optional) \
  X(NumberOfAccessUsed,    "number_of_access_used",    Int64,              optional) \
  X(NumberOfAllowedAccess, "number_of_allowed_access", Int64,              optional) \
  X(Path,                  "path",                     Text,               optional) \
  X(StartTime,             "start_time",               Int64,              optional) \
  X(Ttl,                   "ttl",                      Int64,              optional) \
  X(Type,                  "type",                     Text,               optional)
QV_RECORD(PathRule)

}  // namespace quorvane
