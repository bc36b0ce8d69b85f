#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A cluster of a kubeconfig: its server and certificate authority.
#define QV_FIELDS_KubeconfigCluster(X)                                      \
  X(CertificateAuthority,     "certificate-authority",      Text, optional) \
  X(CertificateAuthorityData, "certificate-authority-data", Text, optional) \
  X(Server,                   "server",                     Text, optional)
QV_RECORD(KubeconfigCluster)

}  // namespace quorvane
