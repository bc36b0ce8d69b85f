#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes a custom producer through the gateway; both sync URLs are always sent.
#define QV_FIELDS_GatewayUpdateProducerCustom(X)                                     \
  X(AdminRotationIntervalDays, "admin-rotation-interval-days", Int64,      optional) \
  X(CreateSyncUrl,             "create-sync-url",              Text,       required) \
  X(DeleteProtection,          "delete_protection",            Text,       optional) \
  X(EnableAdminRotation,       "enable-admin-rotation",        Bool,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(NewName,                   "new-name",                     Text,       optional) \
  X(Payload,                   "payload",                      Text,       optional) \
  X(ProducerEncryptionKeyName, "producer-encryption-key-name", Text,       optional) \
  X(RevokeSyncUrl,             "revoke-sync-url",              Text,       required) \
  X(RotateSyncUrl,             "rotate-sync-url",              Text,       optional) \
  X(Tags,                      "tags",                         List<Text>, optional) \
  X(TimeoutSec,                "timeout-sec",                  Int64,      optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(UserTtl,                   "user-ttl",                     Text,       optional)
QV_RECORD(GatewayUpdateProducerCustom)

}  // namespace quorvane
