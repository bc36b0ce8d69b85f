/*
 * Gathers the settings common to the auth methods and one optional slot for each kind's access
 * rules. AuthMethod holds this record under "access_info". Each of the fifteen access-rules
 * headers included here supplies the type of exactly one slot, and RulesType carries a kind as
 * text next to them. The slots are independent optional fields, not a union, so the type itself
 * allows none or several to be set.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth-methods/model_api_key_access_rules.hpp"
#include "quorvane/records/auth-methods/model_awsiam_access_rules.hpp"
#include "quorvane/records/auth-methods/model_azure_ad_access_rules.hpp"
#include "quorvane/records/auth-methods/model_cert_access_rules.hpp"
#include "quorvane/records/auth-methods/model_email_pass_access_rules.hpp"
#include "quorvane/records/auth-methods/model_gcp_access_rules.hpp"
#include "quorvane/records/auth-methods/model_huawei_access_rules.hpp"
#include "quorvane/records/auth-methods/model_kerberos_access_rules.hpp"
#include "quorvane/records/auth-methods/model_kubernetes_access_rules.hpp"
#include "quorvane/records/auth-methods/model_ldap_access_rules.hpp"
#include "quorvane/records/auth-methods/model_o_auth2_access_rules.hpp"
#include "quorvane/records/auth-methods/model_oci_access_rules.hpp"
#include "quorvane/records/auth-methods/model_oidc_access_rules.hpp"
#include "quorvane/records/auth-methods/model_saml_access_rules.hpp"
#include "quorvane/records/auth-methods/model_universal_identity_access_rules.hpp"

namespace quorvane {

// The access settings of an auth method, with the access rules of its kind.
#define QV_FIELDS_AuthMethodAccessInfo(X)                                                                    \
  X(AccessExpires,                "access_expires",                  Int64,                        optional) \
  X(AccessIdAlias,                "access_id_alias",                 Text,                         optional) \
  X(ApiKeyAccessRules,            "api_key_access_rules",            APIKeyAccessRules,            optional) \
  X(AuditLogsClaims,              "audit_logs_claims",               List<Text>,                   optional) \
  X(AwsIamAccessRules,            "aws_iam_access_rules",            AWSIAMAccessRules,            optional) \
  X(AzureAdAccessRules,           "azure_ad_access_rules",           AzureADAccessRules,           optional) \
  X(CertAccessRules,              "cert_access_rules",               CertAccessRules,              optional) \
  X(CidrWhitelist,                "cidr_whitelist",                  Text,                         optional) \
  X(EmailPassAccessRules,         "email_pass_access_rules",         EmailPassAccessRules,         optional) \
  X(ForceSubClaims,               "force_sub_claims",                Bool,                         optional) \
  X(GcpAccessRules,               "gcp_access_rules",                GCPAccessRules,               optional) \
  X(GwCidrWhitelist,              "gw_cidr_whitelist",               Text,                         optional) \
  X(HuaweiAccessRules,            "huawei_access_rules",             HuaweiAccessRules,            optional) \
  X(JwtTtl,                       "jwt_ttl",                         Int64,                        optional) \
  X(K8sAccessRules,               "k8s_access_rules",                KubernetesAccessRules,        optional) \
  X(KerberosAccessRules,          "kerberos_access_rules",           KerberosAccessRules,          optional) \
  X(LdapAccessRules,              "ldap_access_rules",               LDAPAccessRules,              optional) \
  X(Oauth2AccessRules,            "oauth2_access_rules",             OAuth2AccessRules,            optional) \
  X(OciAccessRules,               "oci_access_rules",                OCIAccessRules,               optional) \
  X(OidcAccessRules,              "oidc_access_rules",               OIDCAccessRules,              optional) \
  X(ProductTypes,                 "product_types",                   List<Text>,                   optional) \
  X(RulesType,                    "rules_type",                      Text,                         optional) \
  X(SamlAccessRules,              "saml_access_rules",               SAMLAccessRules,              optional) \
  X(SubClaimsDelimiters,          "sub_claims_delimiters",           List<Text>,                   optional) \
  X(UniversalIdentityAccessRules, "universal_identity_access_rules", UniversalIdentityAccessRules, optional)
// Nothing in the list ties RulesType to the slot that is filled, so a reader should test that the
// slot is present before using it. A new kind needs its own record header, an include above and an
// entry here. Each entry but the last ends in a backslash; an entry added at the end needs one on
// the line before it. A // comment inside the list would swallow the entries after it, because
// lines are joined before comments are removed. Member, key and type names may differ, as in
// K8sAccessRules, "k8s_access_rules" and KubernetesAccessRules.
QV_RECORD(AuthMethodAccessInfo)

}  // namespace quorvane
