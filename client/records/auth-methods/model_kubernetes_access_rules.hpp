/*
 * Describes a flat record that AuthMethodAccessInfo holds under "k8s_access_rules", the
 * counterpart of the AuthMethodUpdateK8s request.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of a Kubernetes auth method.
#define QV_FIELDS_KubernetesAccessRules(X)                                         \
  X(Alg,                      "alg",                         Text,       optional) \
  X(Audience,                 "audience",                    Text,       optional) \
  X(BoundNamespaces,          "bound_namespaces",            List<Text>, optional) \
  X(BoundPodNames,            "bound_pod_names",             List<Text>, optional) \
  X(BoundServiceAccountNames, "bound_service_account_names", List<Text>, optional) \
  X(GenKeyPair,               "gen_key_pair",                Text,       optional) \
  X(PubKey,                   "pub_key",                     Text,       optional)
// GenKeyPair is Text rather than Bool, as in LDAPAccessRules, so it must not be tested as a flag.
// Alg has no entry in the update request.
QV_RECORD(KubernetesAccessRules)

}  // namespace quorvane
