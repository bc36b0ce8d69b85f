#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/remote-access/model_gateway_name_info.hpp"

namespace quorvane {

// One remote-access session.
#define QV_FIELDS_SraSessionEntryOut(X)                              \
  X(AccessId,        "access_id",         Text,            optional) \
  X(ClientType,      "client_type",       Text,            optional) \
  X(ClusterUniqueId, "cluster_unique_id", Int64,           optional) \
  X(ConnectionType,  "connection_type",   Text,            optional) \
  X(EndTime,         "end_time",          DateTime,        optional) \
  X(ErrorMsg,        "error_msg",         Text,            optional) \
  X(GatewayInfo,     "gateway_info",      GatewayNameInfo, optional) \
  X(InstanceId,      "instance_id",       Text,            optional) \
  X(SecretName,      "secret_name",       Text,            optional) \
  X(SessionId,       "session_id",        Text,            optional) \
  X(StartTime,       "start_time",        DateTime,        optional) \
  X(Status,          "status",            Text,            optional) \
  X(TargetHost,      "target_host",       Text,            optional) \
  X(Ttl,             "ttl",               Text,            optional) \
  X(UserIdentifier,  "user_identifier",   Text,            optional)
QV_RECORD(SraSessionEntryOut)

}  // namespace quorvane
