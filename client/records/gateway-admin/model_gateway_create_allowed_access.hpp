/*
 * Declares the GatewayCreateAllowedAccess record, where access-id and name are the required rows
 * and the claims are a map from a name to one text.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an allowed-access entry (permissions are one text, each sub-claim one text).
#define QV_FIELDS_GatewayCreateAllowedAccess(X)                                \
  X(SubClaimsCaseInsensitive, "SubClaimsCaseInsensitive", Bool,      optional) \
  X(AccessId,                 "access-id",                Text,      required) \
  X(CaseSensitive,            "case-sensitive",           Text,      optional) \
  X(Description,              "description",              Text,      optional) \
  X(Json,                     "json",                     Bool,      optional) \
  X(Name,                     "name",                     Text,      required) \
  X(Permissions,              "permissions",              Text,      optional) \
  X(SubClaims,                "sub-claims",               Map<Text>, optional) \
  X(Token,                    "token",                    Text,      optional) \
  X(UidToken,                 "uid-token",                Text,      optional)
// The key SubClaimsCaseInsensitive is written like its member, unlike the lower-case keys around
// it, and changing its case would change the key. It is a Bool, while case-sensitive is a Text
// with the opposite sense in its name.
QV_RECORD(GatewayCreateAllowedAccess)

}  // namespace quorvane
