#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_auth_method_role_association.hpp"

namespace quorvane {

// One auth method that reaches a path, with the role associations through which it does.
#define QV_FIELDS_ReverseRBACClient(X)                                             \
  X(Assocs,         "assocs",           List<AuthMethodRoleAssociation>, optional) \
  X(AuthMethodName, "auth_method_name", Text,                            optional)
QV_RECORD(ReverseRBACClient)

}  // namespace quorvane
