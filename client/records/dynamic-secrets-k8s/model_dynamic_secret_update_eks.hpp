#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes an EKS dynamic secret.
#define QV_FIELDS_DynamicSecretUpdateEks(X)                                                     \
  X(DeleteProtection,               "delete_protection",                  Text,       optional) \
  X(Description,                    "description",                        Text,       optional) \
  X(EksAccessKeyId,                 "eks-access-key-id",                  Text,       optional) \
  X(EksAssumeRole,                  "eks-assume-role",                    Text,       optional) \
  X(EksClusterCaCert,               "eks-cluster-ca-cert",                Text,       optional) \
  X(EksClusterEndpoint,             "eks-cluster-endpoint",               Text,       optional) \
  X(EksClusterName,                 "eks-cluster-name",                   Text,       optional) \
  X(EksRegion,                      "eks-region",                         Text,       optional) \
  X(EksSecretAccessKey,             "eks-secret-access-key",              Text,       optional) \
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
QV_RECORD(DynamicSecretUpdateEks)

}  // namespace quorvane
