#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that updates an EKS target.
#define QV_FIELDS_UpdateEKSTarget(X)                             \
  X(Comment,            "comment",               Text, optional) \
  X(Description,        "description",           Text, optional) \
  X(EksAccessKeyId,     "eks-access-key-id",     Text, required) \
  X(EksClusterCaCert,   "eks-cluster-ca-cert",   Text, required) \
  X(EksClusterEndpoint, "eks-cluster-endpoint",  Text, required) \
  X(EksClusterName,     "eks-cluster-name",      Text, required) \
  X(EksRegion,          "eks-region",            Text, optional) \
  X(EksSecretAccessKey, "eks-secret-access-key", Text, required) \
  X(Json,               "json",                  Bool, optional) \
  X(KeepPrevVersion,    "keep-prev-version",     Text, optional) \
  X(Key,                "key",                   Text, optional) \
  X(MaxVersions,        "max-versions",          Text, optional) \
  X(Name,               "name",                  Text, required) \
  X(NewName,            "new-name",              Text, optional) \
  X(Token,              "token",                 Text, optional) \
  X(UidToken,           "uid-token",             Text, optional) \
  X(UpdateVersion,      "update-version",        Bool, optional) \
  X(UseGwCloudIdentity, "use-gw-cloud-identity", Bool, optional)
QV_RECORD(UpdateEKSTarget)

}  // namespace quorvane
