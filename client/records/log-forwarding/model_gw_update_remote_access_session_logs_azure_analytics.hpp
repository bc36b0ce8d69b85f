#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that points the forwarding of remote-access session logs at an Azure Log Analytics workspace (enable is a text).
#define QV_FIELDS_GwUpdateRemoteAccessSessionLogsAzureAnalytics(X) \
  X(Enable,       "enable",        Text, optional)                 \
  X(Json,         "json",          Bool, optional)                 \
  X(OutputFormat, "output-format", Text, optional)                 \
  X(PullInterval, "pull-interval", Text, optional)                 \
  X(Token,        "token",         Text, optional)                 \
  X(UidToken,     "uid-token",     Text, optional)                 \
  X(WorkspaceId,  "workspace-id",  Text, optional)                 \
  X(WorkspaceKey, "workspace-key", Text, optional)
QV_RECORD(GwUpdateRemoteAccessSessionLogsAzureAnalytics)

}  // namespace quorvane
