/*
 * Describes the record that ListAuthMethodsOutput returns a list of. It sits at the top of a tree:
 * access information, additional data, expiration events and role associations are records of
 * their own, and their headers are included first so that the types are known when QV_RECORD
 * expands.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth-methods/model_auth_expiration_event.hpp"
#include "quorvane/records/auth-methods/model_auth_method_access_info.hpp"
#include "quorvane/records/auth-methods/model_auth_method_additional_data.hpp"
#include "quorvane/records/roles/model_auth_method_role_association.hpp"

namespace quorvane {

// One auth method as the service describes it: its access information, role associations,
// expiration events and additional data. "delete_protection" is a boolean here.
#define QV_FIELDS_AuthMethod(X)                                                                         \
  X(AccessDate,               "access_date",                 DateTime,                        optional) \
  X(AccessDateDisplay,        "access_date_display",         Text,                            optional) \
  X(AccessInfo,               "access_info",                 AuthMethodAccessInfo,            optional) \
  X(AccountId,                "account_id",                  Text,                            optional) \
  X(AssociatedGwIds,          "associated_gw_ids",           List<Int64>,                     optional) \
  X(AuthMethodAccessId,       "auth_method_access_id",       Text,                            optional) \
  X(AuthMethodAdditionalData, "auth_method_additional_data", AuthMethodAdditionalData,        optional) \
  X(AuthMethodId,             "auth_method_id",              Int64,                           optional) \
  X(AuthMethodName,           "auth_method_name",            Text,                            optional) \
  X(AuthMethodRolesAssoc,     "auth_method_roles_assoc",     List<AuthMethodRoleAssociation>, optional) \
  X(ClientPermissions,        "client_permissions",          List<Text>,                      optional) \
  X(CreationDate,             "creation_date",               DateTime,                        optional) \
  X(DeleteProtection,         "delete_protection",           Bool,                            optional) \
  X(Description,              "description",                 Text,                            optional) \
  X(ExpirationEvents,         "expiration_events",           List<AuthExpirationEvent>,       optional) \
  X(IsApproved,               "is_approved",                 Bool,                            optional) \
  X(ModificationDate,         "modification_date",           DateTime,                        optional)
// Every entry is optional, so a reader has to allow for any of them being absent, nested records
// included. Three identifiers differ in type or meaning of key: AuthMethodId is Int64, while
// AuthMethodAccessId and AccountId are Text. DeleteProtection needs a conversion before it goes
// into an update request, which takes Text. An event in ExpirationEvents counts back from the
// expiry: seconds_before 86400 fires one day earlier.
QV_RECORD(AuthMethod)

}  // namespace quorvane
