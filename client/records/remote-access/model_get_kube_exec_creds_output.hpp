#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_client_data.hpp"

namespace quorvane {

// Kubernetes exec credentials, in the shape of an exec credential object.
#define QV_FIELDS_GetKubeExecCredsOutput(X)         \
  X(ApiVersion, "apiVersion", Text,       optional) \
  X(Kind,       "kind",       Text,       optional) \
  X(Status,     "status",     ClientData, optional)
QV_RECORD(GetKubeExecCredsOutput)

}  // namespace quorvane
