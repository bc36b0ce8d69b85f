/*
 * Declares the AllowedAccess record, in which one sub-claim name leads to a list of values and the
 * permissions are a list too. The request that creates an entry is shaped differently, so the two
 * cannot be copied field by field.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One allowed-access entry of the gateway, as the service reports it.
#define QV_FIELDS_AllowedAccess(X)                                                      \
  X(AccessId,                 "access_id",                   Text,            optional) \
  X(AccessType,               "access_type",                 Text,            optional) \
  X(ClusterId,                "cluster_id",                  Int64,           optional) \
  X(CreatedAt,                "created_at",                  DateTime,        optional) \
  X(Description,              "description",                 Text,            optional) \
  X(Editable,                 "editable",                    Bool,            optional) \
  X(Error,                    "error",                       Text,            optional) \
  X(Id,                       "id",                          Int64,           optional) \
  X(IsValid,                  "is_valid",                    Bool,            optional) \
  X(Name,                     "name",                        Text,            optional) \
  X(Permissions,              "permissions",                 List<Text>,      optional) \
  X(SubClaims,                "sub_claims",                  Map<List<Text>>, optional) \
  X(SubClaimsCaseInsensitive, "sub_claims_case_insensitive", Bool,            optional) \
  X(UpdatedAt,                "updated_at",                  DateTime,        optional)
// With two values under one claim, sub_claims holds one key and a list of two texts, whereas
// GatewayCreateAllowedAccess has room for a single text per claim. The case flag is
// sub_claims_case_insensitive here but SubClaimsCaseInsensitive in that request.
QV_RECORD(AllowedAccess)

}  // namespace quorvane
