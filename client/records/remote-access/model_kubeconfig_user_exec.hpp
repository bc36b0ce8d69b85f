#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_kubeconfig_exec.hpp"

namespace quorvane {

// The credentials of a kubeconfig user: an exec command.
#define QV_FIELDS_KubeconfigUserExec(X)     \
  X(Exec, "exec", KubeconfigExec, optional)
QV_RECORD(KubeconfigUserExec)

}  // namespace quorvane
