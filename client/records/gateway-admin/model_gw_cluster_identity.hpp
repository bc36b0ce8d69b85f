/*
 * Declares the element type of GatewaysListResponse, which in turn holds a list of CfInfo records,
 * so a cluster listing nests three levels deep. The headers include each other in that same order,
 * and CfInfo must not refer back to this type.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-admin/model_cf_info.hpp"

namespace quorvane {

// One gateway cluster, with its customer fragments.
#define QV_FIELDS_GwClusterIdentity(X)                                           \
  X(ActionAllowed,          "action_allowed",            Bool,         optional) \
  X(Allowed,                "allowed",                   Bool,         optional) \
  X(AllowedAccessIds,       "allowed_access_ids",        List<Text>,   optional) \
  X(ClusterName,            "cluster_name",              Text,         optional) \
  X(ClusterUrl,             "cluster_url",               Text,         optional) \
  X(CurrentGw,              "current_gw",                Bool,         optional) \
  X(CustomerFragmentIds,    "customer_fragment_ids",     List<Text>,   optional) \
  X(CustomerFragments,      "customer_fragments",        List<CfInfo>, optional) \
  X(DefaultProtectionKeyId, "default_protection_key_id", Int64,        optional) \
  X(DefaultSecretLocation,  "default_secret_location",   Text,         optional) \
  X(DisplayName,            "display_name",              Text,         optional) \
  X(Id,                     "id",                        Int64,        optional) \
  X(IsKerberosAuthEnabled,  "is_kerberos_auth_enabled",  Bool,         optional) \
  X(IsLdapAuthEnabled,      "is_ldap_auth_enabled",      Bool,         optional) \
  X(ServerlessType,         "serverless_type",           Text,         optional) \
  X(Status,                 "status",                    Text,         optional) \
  X(StatusDescription,      "status_description",        Text,         optional)
// The cluster's id is an Int64, while customer_fragment_ids are texts, like the id in CfInfo. The
// fragment ids and the fragments are two separate optional lists, so one can be present without
// the other. DeleteGwCluster and DeleteGatewayAllowedAccessId take a cluster-name, not this
// numeric id.
QV_RECORD(GwClusterIdentity)

}  // namespace quorvane
