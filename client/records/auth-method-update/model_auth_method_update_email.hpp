/*
 * Describes a flat request whose entries are scalars or lists of text, with Name as its single
 * required key. QV_RECORD builds the record from the list above it, so the list has to be defined
 * first.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates an e-mail auth method (it carries no e-mail address).
#define QV_FIELDS_AuthMethodUpdateEmail(X)                          \
  X(AccessExpires,     "access-expires",      Int64,      optional) \
  X(AuditLogsClaims,   "audit-logs-claims",   List<Text>, optional) \
  X(BoundIps,          "bound-ips",           List<Text>, optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(EnableMfa,         "enable-mfa",          Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(ForceSubClaims,    "force-sub-claims",    Bool,       optional) \
  X(GwBoundIps,        "gw-bound-ips",        List<Text>, optional) \
  X(Json,              "json",                Bool,       optional) \
  X(JwtTtl,            "jwt-ttl",             Int64,      optional) \
  X(MfaType,           "mfa-type",            Text,       optional) \
  X(Name,              "name",                Text,       required) \
  X(NewName,           "new-name",            Text,       optional) \
  X(ProductType,       "product-type",        List<Text>, optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
// EnableMfa is Text, not Bool, unlike ForceSubClaims and Json, so a caller passes a string there.
// A never-set Name still goes out, as "", as in AuthMethodDelete; NewName is separate and
// optional, so an update need not rename.
QV_RECORD(AuthMethodUpdateEmail)

}  // namespace quorvane
