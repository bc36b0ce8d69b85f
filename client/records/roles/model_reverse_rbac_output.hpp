#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_reverse_rbac_client.hpp"

namespace quorvane {

// The auth methods that reach a path, with their role associations.
#define QV_FIELDS_ReverseRBACOutput(X) \
  X(Clients, "clients", Map<ReverseRBACClient>, optional)
QV_RECORD(ReverseRBACOutput)

}  // namespace quorvane
