#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/secrets/model_response_stop_share_item.hpp"
#include "quorvane/records/secrets/model_sharing_item_full_info.hpp"

namespace quorvane {

// The answer to an item share.
#define QV_FIELDS_ShareItemOutput(X)                                                      \
  X(EmailError,          "email_error",            Map<Text>,                   optional) \
  X(ItemsError,          "items_error",            List<ResponseStopShareItem>, optional) \
  X(SToken,              "s_token",                Text,                        optional) \
  X(SharedUsers,         "shared_users",           List<Text>,                  optional) \
  X(SharedUsersFullInfo, "shared_users_full_info", List<SharingItemFullInfo>,   optional) \
  X(SharingUrl,          "sharing_url",            Text,                        optional)
QV_RECORD(ShareItemOutput)

}  // namespace quorvane
