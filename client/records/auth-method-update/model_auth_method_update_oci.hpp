/*
 * Describes a flat update request with three required keys: the group list, the name and the
 * tenant. The remaining entries are optional settings that the other auth-method updates also
 * carry.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates an OCI auth method; "group-ocid" is always sent, as null while never
// set.
#define QV_FIELDS_AuthMethodUpdateOCI(X)                            \
  X(AccessExpires,     "access-expires",      Int64,      optional) \
  X(AuditLogsClaims,   "audit-logs-claims",   List<Text>, optional) \
  X(BoundIps,          "bound-ips",           List<Text>, optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(ForceSubClaims,    "force-sub-claims",    Bool,       optional) \
  X(GroupOcid,         "group-ocid",          List<Text>, required) \
  X(GwBoundIps,        "gw-bound-ips",        List<Text>, optional) \
  X(Json,              "json",                Bool,       optional) \
  X(JwtTtl,            "jwt-ttl",             Int64,      optional) \
  X(Name,              "name",                Text,       required) \
  X(NewName,           "new-name",            Text,       optional) \
  X(ProductType,       "product-type",        List<Text>, optional) \
  X(TenantOcid,        "tenant-ocid",         Text,       required) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
// GroupOcid is a required list, and null is not the same JSON value as the empty list [], so a
// caller who means "no groups" has to set it explicitly. The key is singular although it holds a
// list; OCIAccessRules spells it "group_ocids".
QV_RECORD(AuthMethodUpdateOCI)

}  // namespace quorvane
