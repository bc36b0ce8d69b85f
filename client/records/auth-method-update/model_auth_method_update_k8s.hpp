/*
 * Describes a flat update request: settings shared with the other auth-method updates, plus the
 * Kubernetes bindings and key settings. The service describes the same kind of method through
 * KubernetesAccessRules, which uses different key names.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates a Kubernetes auth method.
#define QV_FIELDS_AuthMethodUpdateK8s(X)                            \
  X(AccessExpires,     "access-expires",      Int64,      optional) \
  X(Audience,          "audience",            Text,       optional) \
  X(AuditLogsClaims,   "audit-logs-claims",   List<Text>, optional) \
  X(BoundIps,          "bound-ips",           List<Text>, optional) \
  X(BoundNamespaces,   "bound-namespaces",    List<Text>, optional) \
  X(BoundPodNames,     "bound-pod-names",     List<Text>, optional) \
  X(BoundSaNames,      "bound-sa-names",      List<Text>, optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(ExpirationEventIn, "expiration-event-in", List<Text>, optional) \
  X(ForceSubClaims,    "force-sub-claims",    Bool,       optional) \
  X(GenKey,            "gen-key",             Text,       optional) \
  X(GwBoundIps,        "gw-bound-ips",        List<Text>, optional) \
  X(Json,              "json",                Bool,       optional) \
  X(JwtTtl,            "jwt-ttl",             Int64,      optional) \
  X(Name,              "name",                Text,       required) \
  X(NewName,           "new-name",            Text,       optional) \
  X(ProductType,       "product-type",        List<Text>, optional) \
  X(PublicKey,         "public-key",          Text,       optional) \
  X(Token,             "token",               Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
// Keys do not carry over to KubernetesAccessRules by swapping hyphens for underscores:
// "bound-sa-names" stands beside "bound_service_account_names" there, "gen-key" beside
// "gen_key_pair" and "public-key" beside "pub_key". Code that copies settings from one to the
// other has to map each member by hand. GenKey is Text, not Bool.
QV_RECORD(AuthMethodUpdateK8s)

}  // namespace quorvane
