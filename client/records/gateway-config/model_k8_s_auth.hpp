#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One Kubernetes auth configuration as the gateway stores it.
#define QV_FIELDS_K8SAuth(X)                                               \
  X(AmTokenExpiration,    "am_token_expiration",     Int64,      optional) \
  X(AuthMethodAccessId,   "auth_method_access_id",   Text,       optional) \
  X(AuthMethodPrvKeyPem,  "auth_method_prv_key_pem", Text,       optional) \
  X(ClusterApiType,       "cluster_api_type",        Text,       optional) \
  X(DisableIssValidation, "disable_iss_validation",  Bool,       optional) \
  X(Id,                   "id",                      Text,       optional) \
  X(K8sAuthType,          "k8s_auth_type",           Text,       optional) \
  X(K8sCaCert,            "k8s_ca_cert",             Text,       optional) \
  X(K8sClientCertData,    "k8s_client_cert_data",    Text,       optional) \
  X(K8sClientKeyData,     "k8s_client_key_data",     Text,       optional) \
  X(K8sHost,              "k8s_host",                Text,       optional) \
  X(K8sIssuer,            "k8s_issuer",              Text,       optional) \
  X(K8sPubKeysPem,        "k8s_pub_keys_pem",        List<Text>, optional) \
  X(K8sTokenReviewerJwt,  "k8s_token_reviewer_jwt",  Text,       optional) \
  X(Name,                 "name",                    Text,       optional) \
  X(RancherApiKey,        "rancher_api_key",         Text,       optional) \
  X(RancherClusterId,     "rancher_cluster_id",      Text,       optional) \
  X(UseLocalCaJwt,        "use_local_ca_jwt",        Bool,       optional)
QV_RECORD(K8SAuth)

}  // namespace quorvane
