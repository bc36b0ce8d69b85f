#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_gateway_name_info.hpp"
#include "quorvane/records/remote-access/model_sra_session_entry_out.hpp"

namespace quorvane {

// A listing of remote-access sessions and the gateways allowed.
#define QV_FIELDS_ListSraSessionsOutput(X)                                   \
  X(AllowedGateways, "allowed_gateways", List<GatewayNameInfo>,    optional) \
  X(NextPage,        "next_page",        Text,                     optional) \
  X(Sessions,        "sessions",         List<SraSessionEntryOut>, optional)
QV_RECORD(ListSraSessionsOutput)

}  // namespace quorvane
