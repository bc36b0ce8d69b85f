#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-config/model_config_hash.hpp"
#include "quorvane/records/gateway-config/model_last_config_change.hpp"
#include "quorvane/records/gateway-config/model_last_status_info.hpp"
#include "quorvane/records/gateway-config/model_required_activity.hpp"

namespace quorvane {

// How the gateway's configuration changed: the hash of each part, what the last change did,
// the last status and the activity required.
#define QV_FIELDS_ConfigChange(X)                                      \
  X(ConfigHash,       "config_hash",       ConfigHash,       optional) \
  X(LastChange,       "last_change",       LastConfigChange, optional) \
  X(LastStatus,       "last_status",       LastStatusInfo,   optional) \
  X(RequiredActivity, "required_activity", RequiredActivity, optional) \
  X(UpdateStamp,      "update_stamp",      Int64,            optional)
QV_RECORD(ConfigChange)

}  // namespace quorvane
