#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to an Azure Log Analytics workspace.
#define QV_FIELDS_AzureLogAnalyticsForwardingConfig(X)        \
  X(AzureWorkspaceId,  "azure_workspace_id",  Text, optional) \
  X(AzureWorkspaceKey, "azure_workspace_key", Text, optional)
QV_RECORD(AzureLogAnalyticsForwardingConfig)

}  // namespace quorvane
