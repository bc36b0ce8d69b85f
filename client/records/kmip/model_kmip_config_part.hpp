#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/kmip/model_kmip_client.hpp"
#include "quorvane/records/kmip/model_kmip_server.hpp"

namespace quorvane {

// The KMIP part of the gateway's configuration: its KMIP server, its clients by name and two
// arrays of byte values carried as they are.
#define QV_FIELDS_KMIPConfigPart(X)                     \
  X(Clients,   "clients",    Map<KMIPClient>, optional) \
  X(KeyEnc,    "key_enc",    List<Int32>,     optional) \
  X(Server,    "server",     KMIPServer,      optional) \
  X(ServerEnc, "server_enc", List<Int32>,     optional)
QV_RECORD(KMIPConfigPart)

}  // namespace quorvane
