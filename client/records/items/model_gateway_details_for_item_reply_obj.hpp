/*
 * Declares one gateway cluster as listed in an item's gateway_details, with its desktop settings
 * nested inside.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_desktop_app_conf.hpp"

namespace quorvane {

// One gateway cluster listed with an item.
#define QV_FIELDS_GatewayDetailsForItemReplyObj(X)                        \
  X(ClusterId,          "cluster_id",           Int64,          optional) \
  X(ClusterName,        "cluster_name",         Text,           optional) \
  X(ClusterUrl,         "cluster_url",          Text,           optional) \
  X(DesktopApp,         "desktop_app",          DesktopAppConf, optional) \
  X(IsClusterAvailable, "is_cluster_available", Bool,           optional)
// is_cluster_available is optional, so absent is a third state beside true and false; don't read
// it as unavailable.
QV_RECORD(GatewayDetailsForItemReplyObj)

}  // namespace quorvane
