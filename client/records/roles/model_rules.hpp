#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_path_rule.hpp"

namespace quorvane {

// All the rules of a role.
#define QV_FIELDS_Rules(X)                             \
  X(Admin,     "admin",      Bool,           optional) \
  X(PathRules, "path_rules", List<PathRule>, optional)
QV_RECORD(Rules)

}  // namespace quorvane
