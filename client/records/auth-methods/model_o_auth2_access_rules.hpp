/*
 * Describes the record that AuthMethodAccessInfo holds under "oauth2_access_rules". Its bound
 * claims are nested records, hence the include of the claim header.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth-methods/model_o_auth2_custom_claim.hpp"

namespace quorvane {

// The access rules of an OAuth2 auth method, with its bound claims.
#define QV_FIELDS_OAuth2AccessRules(X)                                                        \
  X(Audience,                "audience",                   Text,                    optional) \
  X(AuthorizedGwClusterName, "authorized_gw_cluster_name", Text,                    optional) \
  X(BoundClaims,             "bound_claims",               List<OAuth2CustomClaim>, optional) \
  X(BoundClientsId,          "bound_clients_id",           List<Text>,              optional) \
  X(Certificate,             "certificate",                Text,                    optional) \
  X(Issuer,                  "issuer",                     Text,                    optional) \
  X(JwksJsonData,            "jwks_json_data",             Text,                    optional) \
  X(JwksUri,                 "jwks_uri",                   Text,                    optional) \
  X(UniqueIdentifier,        "unique_identifier",          Text,                    optional)
// A bound claim pairs one name with a list, as in {"name": "team", "values": ["dev", "ops"]}.
// OIDCCustomClaim has the same fields but is a separate type, so the two lists are not
// interchangeable.
QV_RECORD(OAuth2AccessRules)

}  // namespace quorvane
