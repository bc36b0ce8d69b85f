/*
 * Declares an OIDC client's settings, which ItemGeneralInfo embeds as oidc_client_info. Its
 * permission list uses one record type for both access and group assignments, whose ids are
 * separate optional fields.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_access_or_group_permission_assignment.hpp"

namespace quorvane {

// The description of an OIDC client item.
#define QV_FIELDS_OidcClientInfo(X)                                                                                \
  X(AccessPermissionAssignment, "access_permission_assignment", List<AccessOrGroupPermissionAssignment>, optional) \
  X(Audience,                   "audience",                     List<Text>,                              optional) \
  X(ClientId,                   "client_id",                    Text,                                    optional) \
  X(GrantTypes,                 "grant_types",                  List<Text>,                              optional) \
  X(IssuerUrl,                  "issuer_url",                   Text,                                    optional) \
  X(LogoutUris,                 "logout_uris",                  List<Text>,                              optional) \
  X(Public,                     "public",                       Bool,                                    optional) \
  X(RedirectUris,               "redirect_uris",                List<Text>,                              optional) \
  X(ResponseTypes,              "response_types",               List<Text>,                              optional) \
  X(Scopes,                     "scopes",                       List<Text>,                              optional)
// The C++ name Public differs from the quoted name in its capital, which matters because public is
// a C++ keyword and can't name a member. grant_types, response_types and scopes are lists of plain
// text and not enumerations, so a value the caller doesn't know still fits and has to be handled
// there.
QV_RECORD(OidcClientInfo)

}  // namespace quorvane
