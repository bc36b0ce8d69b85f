#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/kmip/model_kmip_client.hpp"

namespace quorvane {

// The KMIP clients of the gateway.
#define QV_FIELDS_KMIPClientListResponse(X)         \
  X(Clients, "clients", List<KMIPClient>, optional)
QV_RECORD(KMIPClientListResponse)

}  // namespace quorvane
