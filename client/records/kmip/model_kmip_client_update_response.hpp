#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/kmip/model_kmip_client.hpp"

namespace quorvane {

// A KMIP client after one of its rules changed.
#define QV_FIELDS_KMIPClientUpdateResponse(X) \
  X(Client, "client", KMIPClient, optional)
QV_RECORD(KMIPClientUpdateResponse)

}  // namespace quorvane
