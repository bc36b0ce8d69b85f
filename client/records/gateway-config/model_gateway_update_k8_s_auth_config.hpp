#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a Kubernetes auth configuration of the gateway, its name
// included; its required keys are written always, as empty texts when never set.
#define QV_FIELDS_GatewayUpdateK8SAuthConfig(X)                            \
  X(AccessId,                "access-id",                 Text,  required) \
  X(ClusterApiType,          "cluster-api-type",          Text,  optional) \
  X(DisableIssuerValidation, "disable-issuer-validation", Text,  optional) \
  X(Json,                    "json",                      Bool,  optional) \
  X(K8sAuthType,             "k8s-auth-type",             Text,  optional) \
  X(K8sCaCert,               "k8s-ca-cert",               Text,  optional) \
  X(K8sClientCertificate,    "k8s-client-certificate",    Text,  optional) \
  X(K8sClientKey,            "k8s-client-key",            Text,  optional) \
  X(K8sHost,                 "k8s-host",                  Text,  required) \
  X(K8sIssuer,               "k8s-issuer",                Text,  optional) \
  X(Name,                    "name",                      Text,  required) \
  X(NewName,                 "new-name",                  Text,  required) \
  X(RancherApiKey,           "rancher-api-key",           Text,  optional) \
  X(RancherClusterId,        "rancher-cluster-id",        Text,  optional) \
  X(SigningKey,              "signing-key",               Text,  required) \
  X(Token,                   "token",                     Text,  optional) \
  X(TokenExp,                "token-exp",                 Int64, optional) \
  X(TokenReviewerJwt,        "token-reviewer-jwt",        Text,  optional) \
  X(UidToken,                "uid-token",                 Text,  optional) \
  X(UseGwServiceAccount,     "use-gw-service-account",    Bool,  optional)
QV_RECORD(GatewayUpdateK8SAuthConfig)

}  // namespace quorvane
