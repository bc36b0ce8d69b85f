#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_group.hpp"

namespace quorvane {

// One page of groups, and the token of the next page.
#define QV_FIELDS_ListGroupsOutput(X)             \
  X(Groups,   "groups",    List<Group>, optional) \
  X(NextPage, "next_page", Text,        optional)
QV_RECORD(ListGroupsOutput)

}  // namespace quorvane
