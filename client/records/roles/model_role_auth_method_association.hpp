#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A role's view of one of its auth-method associations, with the sub-claims that narrow it
// (each claim with a list of values).
#define QV_FIELDS_RoleAuthMethodAssociation(X)                                        \
  X(AssocId,                 "assoc_id",                   Text,            optional) \
  X(AuthMethodAccessId,      "auth_method_access_id",      Text,            optional) \
  X(AuthMethodName,          "auth_method_name",           Text,            optional) \
  X(AuthMethodSubClaims,     "auth_method_sub_claims",     Map<List<Text>>, optional) \
  X(IsSubclaimsWithOperator, "is_subclaims_with_operator", Bool,            optional) \
  X(SubClaimsCaseSensitive,  "sub_claims_case_sensitive",  Bool,            optional)
QV_RECORD(RoleAuthMethodAssociation)

}  // namespace quorvane
