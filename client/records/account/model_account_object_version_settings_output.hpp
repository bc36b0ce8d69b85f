#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/account/model_object_version_settings_output.hpp"

namespace quorvane {

// The account's versioning settings and its per-item-type entries.
#define QV_FIELDS_AccountObjectVersionSettingsOutput(X)                                   \
  X(DefaultVersioning, "default-versioning", Bool,                              optional) \
  X(ForceNewVersions,  "force_new_versions", Bool,                              optional) \
  X(Items,             "items",              List<ObjectVersionSettingsOutput>, optional)
QV_RECORD(AccountObjectVersionSettingsOutput)

}  // namespace quorvane
