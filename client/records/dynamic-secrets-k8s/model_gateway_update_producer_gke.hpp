#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a GKE producer through the gateway.
#define QV_FIELDS_GatewayUpdateProducerGke(X)                                                   \
  X(DeleteProtection,               "delete_protection",                  Text,       optional) \
  X(GkeAccountKey,                  "gke-account-key",                    Text,       optional) \
  X(GkeClusterCert,                 "gke-cluster-cert",                   Text,       optional) \
  X(GkeClusterEndpoint,             "gke-cluster-endpoint",               Text,       optional) \
  X(GkeClusterName,                 "gke-cluster-name",                   Text,       optional) \
  X(GkeServiceAccountEmail,         "gke-service-account-email",          Text,       optional) \
  X(Json,                           "json",                               Bool,       optional) \
  X(Name,                           "name",                               Text,       required) \
  X(NewName,                        "new-name",                           Text,       optional) \
  X(ProducerEncryptionKeyName,      "producer-encryption-key-name",       Text,       optional) \
  X(SecureAccessAllowPortForwading, "secure-access-allow-port-forwading", Bool,       optional) \
  X(SecureAccessBastionIssuer,      "secure-access-bastion-issuer",       Text,       optional) \
  X(SecureAccessCertificateIssuer,  "secure-access-certificate-issuer",   Text,       optional) \
  X(SecureAccessClusterEndpoint,    "secure-access-cluster-endpoint",     Text,       optional) \
  X(SecureAccessDelay,              "secure-access-delay",                Int64,      optional) \
  X(SecureAccessEnable,             "secure-access-enable",               Text,       optional) \
  X(SecureAccessWeb,                "secure-access-web",                  Bool,       optional) \
  X(Tags,                           "tags",                               List<Text>, optional) \
  X(TargetName,                     "target-name",                        Text,       optional) \
  X(Token,                          "token",                              Text,       optional) \
  X(UidToken,                       "uid-token",                          Text,       optional) \
  X(UserTtl,                        "user-ttl",                           Text,       optional)
QV_RECORD(GatewayUpdateProducerGke)

}  // namespace quorvane
