#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_kubeconfig_user_exec.hpp"

namespace quorvane {

// A named user of a kubeconfig.
#define QV_FIELDS_KubeconfigUser(X)             \
  X(Name, "name", Text,               optional) \
  X(User, "user", KubeconfigUserExec, optional)
QV_RECORD(KubeconfigUser)

}  // namespace quorvane
