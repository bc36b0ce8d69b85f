#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/kmip/model_kmip_client.hpp"

namespace quorvane {

// One KMIP client, as asked for.
#define QV_FIELDS_KMIPClientGetResponse(X)  \
  X(Client, "client", KMIPClient, optional)
QV_RECORD(KMIPClientGetResponse)

}  // namespace quorvane
