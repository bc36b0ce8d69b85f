#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_kubeconfig_context.hpp"

namespace quorvane {

// A named context of a kubeconfig.
#define QV_FIELDS_KubeconfigNamedContext(X)          \
  X(Context, "context", KubeconfigContext, optional) \
  X(Name,    "name",    Text,              optional)
QV_RECORD(KubeconfigNamedContext)

}  // namespace quorvane
