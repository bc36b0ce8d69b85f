#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a native Kubernetes dynamic secret.
#define QV_FIELDS_DynamicSecretCreateK8s(X)                                                     \
  X(CustomUsernameTemplate,         "custom-username-template",           Text,       optional) \
  X(DeleteProtection,               "delete_protection",                  Text,       optional) \
  X(Description,                    "description",                        Text,       optional) \
  X(Json,                           "json",                               Bool,       optional) \
  X(K8sAllowedNamespaces,           "k8s-allowed-namespaces",             Text,       optional) \
  X(K8sClusterCaCert,               "k8s-cluster-ca-cert",                Text,       optional) \
  X(K8sClusterEndpoint,             "k8s-cluster-endpoint",               Text,       optional) \
  X(K8sClusterName,                 "k8s-cluster-name",                   Text,       optional) \
  X(K8sClusterToken,                "k8s-cluster-token",                  Text,       optional) \
  X(K8sNamespace,                   "k8s-namespace",                      Text,       optional) \
  X(K8sPredefinedRoleName,          "k8s-predefined-role-name",           Text,       optional) \
  X(K8sPredefinedRoleType,          "k8s-predefined-role-type",           Text,       optional) \
  X(K8sRolebindingYamlDef,          "k8s-rolebinding-yaml-def",           Text,       optional) \
  X(K8sServiceAccount,              "k8s-service-account",                Text,       optional) \
  X(K8sServiceAccountType,          "k8s-service-account-type",           Text,       optional) \
  X(Name,                           "name",                               Text,       required) \
  X(ProducerEncryptionKeyName,      "producer-encryption-key-name",       Text,       optional) \
  X(SecureAccessAllowPortForwading, "secure-access-allow-port-forwading", Bool,       optional) \
  X(SecureAccessBastionIssuer,      "secure-access-bastion-issuer",       Text,       optional) \
  X(SecureAccessCertificateIssuer,  "secure-access-certificate-issuer",   Text,       optional) \
  X(SecureAccessClusterEndpoint,    "secure-access-cluster-endpoint",     Text,       optional) \
  X(SecureAccessDashboardUrl,       "secure-access-dashboard-url",        Text,       optional) \
  X(SecureAccessDelay,              "secure-access-delay",                Int64,      optional) \
  X(SecureAccessEnable,             "secure-access-enable",               Text,       optional) \
  X(SecureAccessWeb,                "secure-access-web",                  Bool,       optional) \
  X(SecureAccessWebBrowsing,        "secure-access-web-browsing",         Bool,       optional) \
  X(SecureAccessWebProxy,           "secure-access-web-proxy",            Bool,       optional) \
  X(Tags,                           "tags",                               List<Text>, optional) \
  X(TargetName,                     "target-name",                        Text,       optional) \
  X(Token,                          "token",                              Text,       optional) \
  X(UidToken,                       "uid-token",                          Text,       optional) \
  X(UseGwServiceAccount,            "use-gw-service-account",             Bool,       optional) \
  X(UserTtl,                        "user-ttl",                           Text,       optional)
QV_RECORD(DynamicSecretCreateK8s)

}  // namespace quorvane
