#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a Venafi target as the service reports them.
#define QV_FIELDS_VenafiTargetDetails(X)                               \
  X(VenafiApiKey,          "venafi_api_key",           Text, optional) \
  X(VenafiBaseUrl,         "venafi_base_url",          Text, optional) \
  X(VenafiTppAccessToken,  "venafi_tpp_access_token",  Text, optional) \
  X(VenafiTppClientId,     "venafi_tpp_client_id",     Text, optional) \
  X(VenafiTppPassword,     "venafi_tpp_password",      Text, optional) \
  X(VenafiTppRefreshToken, "venafi_tpp_refresh_token", Text, optional) \
  X(VenafiTppUsername,     "venafi_tpp_username",      Text, optional) \
  X(VenafiUseTpp,          "venafi_use_tpp",           Bool, optional) \
  X(VenafiZone,            "venafi_zone",              Text, optional)
QV_RECORD(VenafiTargetDetails)

}  // namespace quorvane
