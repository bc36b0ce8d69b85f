#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a Chef target as the service reports them.
#define QV_FIELDS_ChefTargetDetails(X)                           \
  X(ChefServerHostName, "chef_server_host_name", Text, optional) \
  X(ChefServerKey,      "chef_server_key",       Text, optional) \
  X(ChefServerPort,     "chef_server_port",      Text, optional) \
  X(ChefServerUrl,      "chef_server_url",       Text, optional) \
  X(ChefServerUsername, "chef_server_username",  Text, optional) \
  X(ChefSkipSsl,        "chef_skip_ssl",         Bool, optional)
QV_RECORD(ChefTargetDetails)

}  // namespace quorvane
