#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The login request.
#define QV_FIELDS_Auth(X)                                                   \
  X(AccessId,               "access-id",                 Text,       optional) \
  X(AccessKey,              "access-key",                Text,       optional) \
  X(AccessType,             "access-type",               Text,       optional) \
  X(AccountId,              "account-id",                Text,       optional) \
  X(AdminEmail,             "admin-email",               Text,       optional) \
  X(AdminPassword,          "admin-password",            Text,       optional) \
  X(CertData,               "cert-data",                 Text,       optional) \
  X(CloudId,                "cloud-id",                  Text,       optional) \
  X(Debug,                  "debug",                     Bool,       optional) \
  X(DisablePafxfast,        "disable-pafxfast",          Text,       optional) \
  X(GatewaySpn,             "gateway-spn",               Text,       optional) \
  X(GatewayUrl,             "gateway-url",               Text,       optional) \
  X(GcpAudience,            "gcp-audience",              Text,       optional) \
  X(Json,                   "json",                      Bool,       optional) \
  X(Jwt,                    "jwt",                       Text,       optional) \
  X(K8sAuthConfigName,      "k8s-auth-config-name",      Text,       optional) \
  X(K8sServiceAccountToken, "k8s-service-account-token", Text,       optional) \
  X(KerberosToken,          "kerberos-token",            Text,       optional) \
  X(KerberosUsername,       "kerberos-username",         Text,       optional) \
  X(KeyData,                "key-data",                  Text,       optional) \
  X(KeytabData,             "keytab-data",               Text,       optional) \
  X(Krb5ConfData,           "krb5-conf-data",            Text,       optional) \
  X(LdapPassword,           "ldap-password",             Text,       optional) \
  X(OciAuthType,            "oci-auth-type",             Text,       optional) \
  X(OciGroupOcid,           "oci-group-ocid",            List<Text>, optional) \
  X(Otp,                    "otp",                       Text,       optional) \
  X(UidToken,               "uid-token",                 Text,       optional) \
  X(UseRemoteBrowser,       "use-remote-browser",        Bool,       optional) \
  X(Username,               "username",                  Text,       optional)
QV_RECORD(Auth)

// The service's default audience for cloud identities.
inline constexpr const char* kDefaultAudience = "quorvane.io";

// A login request with the service's defaults: access type "access_key", the default
// audience, json false and OCI auth type "apikey"; nothing else set.
inline Auth NewAuthWithDefaults() {
  Auth a;
  a.SetAccessType("access_key");
  a.SetGcpAudience(kDefaultAudience);
  a.SetJson(false);
  a.SetOciAuthType("apikey");
  return a;
}

}  // namespace quorvane
