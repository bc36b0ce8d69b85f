#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_rules.hpp"

namespace quorvane {

// An auth method's view of one of its role associations, with the role's rules.
#define QV_FIELDS_AuthMethodRoleAssociation(X)                                           \
  X(AllowedOps,               "allowed_ops",                  List<Text>,      optional) \
  X(AssocId,                  "assoc_id",                     Text,            optional) \
  X(AuthMethodSubClaims,      "auth_method_sub_claims",       Map<List<Text>>, optional) \
  X(IsSubClaimsCaseSensitive, "is_sub_claims_case_sensitive", Bool,            optional) \
  X(IsSubclaimsWithOperator,  "is_subclaims_with_operator",   Bool,            optional) \
  X(RoleId,                   "role_id",                      Int64,           optional) \
  X(RoleName,                 "role_name",                    Text,            optional) \
  X(Rules,                    "rules",                        Rules,           optional)
QV_RECORD(AuthMethodRoleAssociation)

}  // namespace quorvane
