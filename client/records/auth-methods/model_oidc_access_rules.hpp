#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth-methods/model_oidc_custom_claim.hpp"

namespace quorvane {

// The access rules of an OIDC auth method, with its bound claims and, when the service
// includes it, the client secret in clear text.
#define QV_FIELDS_OIDCAccessRules(X)                                                 \
  X(AllowedRedirectURIs,  "allowed_redirect_URIs",  List<Text>,            optional) \
  X(Audience,             "audience",               Text,                  optional) \
  X(BoundClaims,          "bound_claims",           List<OIDCCustomClaim>, optional) \
  X(ClientId,             "client_id",              Text,                  optional) \
  X(ClientSecret,         "client_secret",          Text,                  optional) \
  X(IsInternal,           "is_internal",            Bool,                  optional) \
  X(Issuer,               "issuer",                 Text,                  optional) \
  X(RequiredScopes,       "required_scopes",        List<Text>,            optional) \
  X(RequiredScopesPrefix, "required_scopes_prefix", Text,                  optional) \
  X(UniqueIdentifier,     "unique_identifier",      Text,                  optional)
QV_RECORD(OIDCAccessRules)

}  // namespace quorvane
