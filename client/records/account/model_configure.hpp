#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that configures a client with an access method's credentials.
#define QV_FIELDS_Configure(X)                                              \
  X(AccessId,              "access-id",               Text,       optional) \
  X(AccessKey,             "access-key",              Text,       optional) \
  X(AccessType,            "access-type",             Text,       optional) \
  X(AccountId,             "account-id",              Text,       optional) \
  X(AdminEmail,            "admin-email",             Text,       optional) \
  X(AdminPassword,         "admin-password",          Text,       optional) \
  X(AzureAdObjectId,       "azure-ad-object-id",      Text,       optional) \
  X(CertData,              "cert-data",               Text,       optional) \
  X(CertIssuerName,        "cert-issuer-name",        Text,       optional) \
  X(CertUsername,          "cert-username",           Text,       optional) \
  X(DefaultLocationPrefix, "default-location-prefix", Text,       optional) \
  X(DisablePafxfast,       "disable-pafxfast",        Text,       optional) \
  X(GatewaySpn,            "gateway-spn",             Text,       optional) \
  X(GcpAudience,           "gcp-audience",            Text,       optional) \
  X(Json,                  "json",                    Bool,       optional) \
  X(K8sAuthConfigName,     "k8s-auth-config-name",    Text,       optional) \
  X(KerberosToken,         "kerberos-token",          Text,       optional) \
  X(KerberosUsername,      "kerberos-username",       Text,       optional) \
  X(KeyData,               "key-data",                Text,       optional) \
  X(KeytabData,            "keytab-data",             Text,       optional) \
  X(Krb5ConfData,          "krb5-conf-data",          Text,       optional) \
  X(LegacySigningAlgName,  "legacy-signing-alg-name", Bool,       optional) \
  X(OciAuthType,           "oci-auth-type",           Text,       optional) \
  X(OciGroupOcid,          "oci-group-ocid",          List<Text>, optional)
QV_RECORD(Configure)

}  // namespace quorvane
