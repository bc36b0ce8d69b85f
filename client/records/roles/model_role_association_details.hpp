#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One role association, naming its role and its auth method, with its sub-claims.
#define QV_FIELDS_RoleAssociationDetails(X)                                           \
  X(AssocId,                 "assoc_id",                   Text,            optional) \
  X(AuthMethodName,          "auth_method_name",           Text,            optional) \
  X(AuthMethodSubClaims,     "auth_method_sub_claims",     Map<List<Text>>, optional) \
  X(IsSubclaimsWithOperator, "is_subclaims_with_operator", Bool,            optional) \
  X(RoleName,                "role_name",                  Text,            optional) \
  X(SubClaimsCaseSensitive,  "sub_claims_case_sensitive",  Bool,            optional)
QV_RECORD(RoleAssociationDetails)

}  // namespace quorvane
