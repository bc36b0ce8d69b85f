#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The older-form request that creates a GKE target.
#define QV_FIELDS_CreateGKETarget(X)                                     \
  X(Comment,                "comment",                   Text, optional) \
  X(Description,            "description",               Text, optional) \
  X(GkeAccountKey,          "gke-account-key",           Text, optional) \
  X(GkeClusterCert,         "gke-cluster-cert",          Text, optional) \
  X(GkeClusterEndpoint,     "gke-cluster-endpoint",      Text, optional) \
  X(GkeClusterName,         "gke-cluster-name",          Text, optional) \
  X(GkeServiceAccountEmail, "gke-service-account-email", Text, optional) \
  X(Json,                   "json",                      Bool, optional) \
  X(Key,                    "key",                       Text, optional) \
  X(MaxVersions,            "max-versions",              Text, optional) \
  X(Name,                   "name",                      Text, required) \
  X(Token,                  "token",                     Text, optional) \
  X(UidToken,               "uid-token",                 Text, optional) \
  X(UseGwCloudIdentity,     "use-gw-cloud-identity",     Bool, optional)
QV_RECORD(CreateGKETarget)

}  // namespace quorvane
