/*
 * Declares the entry type that AdminsConfigPart uses as the value of its allowed_access map.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One allowed-access entry in its older form, as the gateway configuration holds it.
#define QV_FIELDS_AllowedAccessOld(X)                                   \
  X(AccId,             "acc_id",             Text,            optional) \
  X(AccessPermissions, "access_permissions", List<Text>,      optional) \
  X(AccessRulesType,   "access_rules_type",  Text,            optional) \
  X(AllowedApi,        "allowed_api",        Bool,            optional) \
  X(AllowedsLogin,     "alloweds_login",     Bool,            optional) \
  X(Editable,          "editable",           Bool,            optional) \
  X(ErrMsg,            "err_msg",            Text,            optional) \
  X(Hash,              "hash",               Text,            optional) \
  X(IsValid,           "is_valid",           Bool,            optional) \
  X(Name,              "name",               Text,            optional) \
  X(SubClaims,         "sub_claims",         Map<List<Text>>, optional)
// Only editable, is_valid, name and sub_claims have the same key and type as in AllowedAccess.
// Others differ in spelling, such as acc_id for access_id and err_msg for error, so one record's
// keys do not fit the other.
QV_RECORD(AllowedAccessOld)

}  // namespace quorvane
