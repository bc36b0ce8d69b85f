#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an EKS target.
#define QV_FIELDS_TargetCreateEks(X)                             \
  X(Description,        "description",           Text, optional) \
  X(EksAccessKeyId,     "eks-access-key-id",     Text, required) \
  X(EksClusterCaCert,   "eks-cluster-ca-cert",   Text, required) \
  X(EksClusterEndpoint, "eks-cluster-endpoint",  Text, required) \
  X(EksClusterName,     "eks-cluster-name",      Text, required) \
  X(EksRegion,          "eks-region",            Text, optional) \
  X(EksSecretAccessKey, "eks-secret-access-key", Text, required) \
  X(Json,               "json",                  Bool, optional) \
  X(Key,                "key",                   Text, optional) \
  X(MaxVersions,        "max-versions",          Text, optional) \
  X(Name,               "name",                  Text, required) \
  X(Token,              "token",                 Text, optional) \
  X(UidToken,           "uid-token",             Text, optional) \
  X(UseGwCloudIdentity, "use-gw-cloud-identity", Bool, optional)
QV_RECORD(TargetCreateEks)

}  // namespace quorvane
