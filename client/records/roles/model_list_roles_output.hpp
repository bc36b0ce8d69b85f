#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_role.hpp"

namespace quorvane {

// One page of roles, and the token of the next page.
#define QV_FIELDS_ListRolesOutput(X)             \
  X(NextPage, "next_page", Text,       optional) \
  X(Roles,    "roles",     List<Role>, optional)
QV_RECORD(ListRolesOutput)

}  // namespace quorvane
