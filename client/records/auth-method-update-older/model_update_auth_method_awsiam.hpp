#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request of the older endpoint that updates an AWS IAM auth method; "bound-aws-account-id" is
// always sent, as null while never set.
#define QV_FIELDS_UpdateAuthMethodAWSIAM(X)                          \
  X(AccessExpires,     "access-expires",       Int64,      optional) \
  X(AuditLogsClaims,   "audit-logs-claims",    List<Text>, optional) \
  X(BoundArn,          "bound-arn",            List<Text>, optional) \
  X(BoundAwsAccountId, "bound-aws-account-id", List<Text>, required) \
  X(BoundIps,          "bound-ips",            List<Text>, optional) \
  X(BoundResourceId,   "bound-resource-id",    List<Text>, optional) \
  X(BoundRoleId,       "bound-role-id",        List<Text>, optional) \
  X(BoundRoleName,     "bound-role-name",      List<Text>, optional) \
  X(BoundUserId,       "bound-user-id",        List<Text>, optional) \
  X(BoundUserName,     "bound-user-name",      List<Text>, optional) \
  X(DeleteProtection,  "delete_protection",    Text,       optional) \
  X(Description,       "description",          Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in",  List<Text>, optional) \
  X(ForceSubClaims,    "force-sub-claims",     Bool,       optional) \
  X(GwBoundIps,        "gw-bound-ips",         List<Text>, optional) \
  X(Json,              "json",                 Bool,       optional) \
  X(JwtTtl,            "jwt-ttl",              Int64,      optional) \
  X(Name,              "name",                 Text,       required) \
  X(NewName,           "new-name",             Text,       optional) \
  X(ProductType,       "product-type",         List<Text>, optional) \
  X(StsUrl,            "sts-url",              Text,       optional) \
  X(Token,             "token",                Text,       optional) \
  X(UidToken,          "uid-token",            Text,       optional) \
  X(UniqueIdentifier,  "unique-identifier",    Text,       optional)
QV_RECORD(UpdateAuthMethodAWSIAM)

}  // namespace quorvane
